/*
 * Runs the real program as a child process in a private home folder and operates it from outside,
 * as a user would. Starting it builds the environment, redirects input and output and spawns it;
 * from then on the process id is the shared state that tells the other methods whether there is
 * still a program to talk to. Windows are found, clicked and typed into with xdotool, and their
 * state is read from screenshots, since the test has no access to the program's components.
 * Waiting is done by polling while this process's own message loop keeps running.
 */
#include "ProgramDriver.h"

#include "TestEnvironment.h"
#include "WindowTestSupport.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace TazuTest
{

// Compares red, green and blue one by one and ignores alpha. With a tolerance of 8, values of 100
// and 108 are near and 100 and 109 are not.
bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The predicate is tried at least once, even with a timeout of 0. A slow predicate can overrun the
// timeout, because the clock is read between tries.
bool waitUntil (std::function<bool()> predicate, int timeoutMs, int intervalMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Pumps instead of sleeping, so messages of this process are still handled while it waits.
        pump (intervalMs);
    }
    return true;
}

// Makes the folders that start() later names in the child's environment. The runtime folder is
// closed to other users because the XDG rules demand mode 0700 for it.
ProgramDriver::ProgramDriver (const juce::File& program, const juce::File& folder) : executable (program), homeFolder (folder)
{
    for (auto sub : { ".local/share", ".config", ".cache", "Documents", "Desktop", "tmp", "run" })
        homeFolder.getChildFile (sub).createDirectory();
    ::chmod (homeFolder.getChildFile ("run").getFullPathName().toRawUTF8(), 0700);
    ::chmod (homeFolder.getChildFile ("tmp").getFullPathName().toRawUTF8(), 0700);
}

// Closing the input first gives a program that reads it the chance to end. The wait after the kill
// also collects the exit status, without which a zombie process would remain.
ProgramDriver::~ProgramDriver()
{
    closeInput();
    if (pid > 0 && isRunning())
    {
        kill();
        waitForExit (5000);
    }
}

juce::File ProgramDriver::dataFolder() const
{
    return homeFolder.getChildFile (".config/Tazu/dorvo");
}

juce::File ProgramDriver::documentsFolder() const
{
    return homeFolder.getChildFile ("Documents");
}

juce::File ProgramDriver::installerLog() const
{
    return homeFolder.getChildFile ("installers.log");
}

// Writes the family's settings file as the program would find it at start-up, replacing any
// settings already there.
void ProgramDriver::setLibraryFolder (const juce::String& family, const juce::File& folder) const
{
    const auto file = documentsFolder().getChildFile ("Tazu").getChildFile (family.toLowerCase()).getChildFile ("settings.json");
    file.getParentDirectory().createDirectory();
    // The var below takes over this reference-counted object, so it isn't deleted by hand.
    auto* object = new juce::DynamicObject();
    object->setProperty ("library_folder", folder.getFullPathName());
    file.replaceWithText (juce::JSON::toString (juce::var (object)));
}

// Returns false while an earlier run is still alive, or when the pipe or the process can't be
// made. True means the process was spawned, not that its window is up.
bool ProgramDriver::start (const juce::StringArray& arguments,
                           const std::optional<juce::String>& standardInput,
                           const std::map<juce::String, juce::String>& environment)
{
    if (pid > 0 && isRunning())
        return false;
    status = -1;

    // The environment: this process's, with the home and every folder variable private.
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        // Splits at the first equals sign, so "A=b=c" becomes the name A with the value b=c.
        const auto equals = entry.find ('=');
        if (equals != std::string::npos)
            variables[entry.substr (0, equals)] = entry.substr (equals + 1);
    }
    // Taken out so that the tester's own desktop, password or program folders don't change the
    // outcome; a test can put them back through its environment argument.
    for (auto name : { "ProgramFiles", "CommonProgramFiles", "CommonProgramFiles(x86)", "TAZU_DORVO_PASSWORD", "XDG_CURRENT_DESKTOP" })
        variables.erase (name);
    const auto path = [this] (const char* sub)
    { return homeFolder.getChildFile (sub).getFullPathName().toStdString(); };
    variables["HOME"] = path ("");
    variables["XDG_DATA_HOME"] = path (".local/share");
    variables["XDG_CONFIG_HOME"] = path (".config");
    variables["XDG_CACHE_HOME"] = path (".cache");
    variables["XDG_DOCUMENTS_DIR"] = path ("Documents");
    variables["XDG_DESKTOP_DIR"] = path ("Desktop");
    variables["XDG_RUNTIME_DIR"] = path ("run");
    variables["TMPDIR"] = path ("tmp");
    variables["TAZU_INSTALLER_LOG"] = installerLog().getFullPathName().toStdString();
    // Applied last, so a test's values win over the private folders set above.
    for (const auto& [name, value] : environment)
        variables[name.toStdString()] = value.toStdString();

    std::vector<std::string> envStrings;
    for (const auto& [name, value] : variables)
        envStrings.push_back (name + "=" + value);
    // posix_spawn wants arrays of raw pointers ending in null. They point into envStrings, which
    // must be complete by now: growing it would move the strings and leave the pointers dangling.
    // The arguments below work the same way.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back (s.data());
    envp.push_back (nullptr);

    std::vector<std::string> argStrings { executable.getFullPathName().toStdString() };
    for (const auto& a : arguments)
        argStrings.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    closeInput();
    // A pipe is made when there is text to send or when the input is to stay open for later
    // writes; otherwise the program reads from /dev/null and sees the end at once.
    const bool withInput = standardInput.has_value() || keepInput;
    int inputPipe[2] = { -1, -1 };
    // Close-on-exec keeps the child from inheriting the writing end. If it held that end itself,
    // it would never see the end of its input.
    if (withInput && ::pipe2 (inputPipe, O_CLOEXEC) != 0)
        return false;

    // Appending keeps the output of earlier runs, and standard output and errors share this one
    // descriptor, so they land in the order they were written.
    const auto out = ::open (outputFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const auto devNull = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The copies made on 0, 1 and 2 do not carry the close-on-exec flag, so these three survive
    // into the program.
    posix_spawn_file_actions_adddup2 (&actions, withInput ? inputPipe[0] : devNull, 0);
    posix_spawn_file_actions_adddup2 (&actions, out, 1);
    posix_spawn_file_actions_adddup2 (&actions, out, 2);

    // Takes the path as it is, without a search through PATH.
    const auto spawned = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ::close (out);
    ::close (devNull);

    if (withInput)
    {
        ::close (inputPipe[0]);
        inputFd = inputPipe[1];
        if (spawned == 0 && standardInput.has_value())
            writeInput (*standardInput);
        // With keepInput unset, closing here is what tells the program that its input is complete.
        if (spawned != 0 || ! keepInput)
            closeInput();
    }

    if (spawned != 0)
    {
        // Keeps a failed start from looking like a running process to the other methods.
        pid = -1;
        return false;
    }
    return true;
}

// A single write may take only part of the text, so it goes on from where the last one stopped.
// Without an open pipe the result is false; empty text on an open pipe gives true.
bool ProgramDriver::writeInput (const juce::String& text)
{
    const auto bytes = text.toStdString();
    ssize_t written = 0;
    while (inputFd >= 0 && written < (ssize_t) bytes.size())
    {
        const auto n = ::write (inputFd, bytes.data() + written, bytes.size() - (size_t) written);
        if (n <= 0)
            return false;
        written += n;
    }
    return inputFd >= 0;
}

void ProgramDriver::closeInput()
{
    if (inputFd >= 0)
        ::close (inputFd);
    // Marks the pipe as closed, so a second call does nothing and can't close a descriptor that
    // has since been reused.
    inputFd = -1;
}

// Not a plain query: the call that finds the program ended also stores its exit code and clears
// pid. A process ended by a signal gives the status -1.
bool ProgramDriver::isRunning()
{
    if (pid <= 0)
        return false;
    int wstatus = 0;
    const auto r = ::waitpid (pid, &wstatus, WNOHANG);
    if (r == 0)
        return true;
    if (r == pid)
        status = WIFEXITED (wstatus) ? WEXITSTATUS (wstatus) : -1;
    // Cleared so that a later terminate() or kill() can't hit another process that has been given
    // the same number.
    pid = -1;
    return false;
}

// Goes through isRunning(), so after a true result the exit status has been collected.
bool ProgramDriver::waitForExit (int timeoutMs)
{
    return waitUntil ([this]
                      { return ! isRunning(); },
                      timeoutMs,
                      20);
}

// Asks the program to end and returns at once; use waitForExit to see whether it did.
void ProgramDriver::terminate()
{
    if (pid > 0)
        ::kill (pid, SIGTERM);
}

void ProgramDriver::kill()
{
    if (pid > 0)
        ::kill (pid, SIGKILL);
}

juce::String ProgramDriver::output() const
{
    return outputFile().loadFileAsString();
}

juce::String ProgramDriver::logText() const
{
    auto logs = dataFolder().getChildFile ("log").findChildFiles (juce::File::findFiles, false, "*.txt");
    // The search gives no fixed order; sorting by path makes the joined text the same on each
    // call.
    logs.sort();
    juce::String text;
    for (const auto& f : logs)
        text << f.loadFileAsString();
    return text;
}

int ProgramDriver::logCount (const juce::String& text) const
{
    const auto log = logText();
    int count = 0;
    // Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
    // "aaa".
    for (int at = log.indexOf (text); at >= 0; at = log.indexOf (at + 1, text))
        ++count;
    return count;
}

// Counts from the start of the logs, so to wait for a new line a test passes the number already
// there plus one.
bool ProgramDriver::waitForLog (const juce::String& text, int timeoutMs, int occurrences) const
{
    return waitUntil ([&]
                      { return logCount (text) >= occurrences; },
                      timeoutMs,
                      50);
}

juce::String ProgramDriver::run (const juce::StringArray& command, int timeoutMs)
{
    return runTool (command, timeoutMs);
}

// Returns the id of the first visible window of this process whose name fits, or an empty string.
// The --all switch makes xdotool demand both the process and the name; without it, either would
// do.
juce::String ProgramDriver::waitForWindow (const juce::String& namePattern, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::String found;
    if (! waitUntil ([&]
                     {
                         found = pid <= 0 ? juce::String()
                                          : run ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String (pid), "--name", namePattern })
                                                .upToFirstOccurrenceOf ("\n", false, false);
                         return pid <= 0 || found.isNotEmpty(); },
                     timeoutMs))
        return {};
    // Moves and clicks made before the program has handled the events of the mapping are
    // lost to the framework's own placement of a new window; it paints after them.
    const auto left = (int) (end - juce::jmin (end, juce::Time::getMillisecondCounter()));
    // What is left of the timeout is raised to at least ten seconds, so a window found at the last
    // moment still gets time to paint. The jmin above keeps the unsigned subtraction from wrapping
    // once the end has passed.
    if (found.isEmpty() || ! waitForPainted (found, juce::jmax (left, 10000)))
        return {};
    return found;
}

juce::StringArray ProgramDriver::visibleWindows() const
{
    if (pid <= 0)
        return {};
    auto ids = juce::StringArray::fromLines (run ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String (pid) }));
    ids.removeEmptyStrings();
    return ids;
}

// The shell form prints lines such as "WIDTH=800", from which the part after the equals sign is
// read. Fields stay at their defaults if the window is gone.
ProgramDriver::Geometry ProgramDriver::geometryOf (const juce::String& window)
{
    Geometry g;
    for (auto& line : juce::StringArray::fromLines (run ({ "xdotool", "getwindowgeometry", "--shell", window })))
    {
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
        if (line.startsWith ("X="))
            g.x = value;
        else if (line.startsWith ("Y="))
            g.y = value;
        else if (line.startsWith ("WIDTH="))
            g.width = value;
        else if (line.startsWith ("HEIGHT="))
            g.height = value;
    }
    return g;
}

// Coordinates count from the window's top left corner. The window is raised first, since the click
// goes to whatever lies on top at that spot.
void ProgramDriver::click (const juce::String& window, int x, int y)
{
    run ({ "xdotool", "windowraise", window });
    run ({ "xdotool", "mousemove", "--window", window, juce::String (x), juce::String (y) });
    // Gives the program time to handle the pointer's arrival before the button goes down.
    juce::Thread::sleep (100);
    run ({ "xdotool", "click", "1" });
    juce::Thread::sleep (150);
}

// Typed keys go to the focused window, hence the focus first; --sync waits until it has been
// given. The delay of 20 ms between keys keeps the program from being flooded.
void ProgramDriver::type (const juce::String& window, const juce::String& text)
{
    run ({ "xdotool", "windowfocus", "--sync", window });
    run ({ "xdotool", "type", "--delay", "20", text });
}

void ProgramDriver::key (const juce::String& window, const juce::String& keyName)
{
    run ({ "xdotool", "windowfocus", "--sync", window });
    run ({ "xdotool", "key", keyName });
}

bool ProgramDriver::screenshot (const juce::File& png)
{
    return screenshot ("root", png);
}

bool ProgramDriver::screenshot (const juce::String& window, const juce::File& png)
{
    png.getParentDirectory().createDirectory();
    // An old picture has to go, because the file's existence afterwards is the only sign of
    // success.
    png.deleteFile();
    run ({ "timeout", "20", "import", "-window", window, png.getFullPathName() }, 20000);
    return png.existsAsFile();
}

// Reuses one file in the home folder, so two captures must not run at the same time. The image is
// invalid when the picture couldn't be taken or read.
juce::Image ProgramDriver::capture (const juce::String& window) const
{
    const auto png = homeFolder.getChildFile ("capture.png");
    if (! screenshot (window, png))
        return {};
    return juce::ImageFileFormat::loadFrom (png);
}

// With near true it waits for the colour to appear, with near false for it to go away. A failed
// picture or a point beyond the right or bottom edge counts as neither.
bool ProgramDriver::waitForColour (const juce::String& window, Point p, juce::Colour colour, bool near, int timeoutMs)
{
    bool ended = false;
    return waitUntil ([&]
                      {
                          const auto image = capture (window);
                          if (image.isValid() && p.x < image.getWidth() && p.y < image.getHeight()
                              && isNear (image.getPixelAt (p.x, p.y), colour) == near)
                              return true;
                          // Ends the wait early once the program is gone; the check of ended below
                          // then turns that into false.
                          ended = pid <= 0 || ! isRunning();
                          return ended; },
                      timeoutMs)
           && ! ended;
}

// Looks for the first band of rows, from y = 40 down, that hold an unbroken run of at least 100
// green pixels, and returns its centre. The sides come from the band's top row. A run from x 200
// to 319 in rows 300 to 339 gives the point 259, 319.
std::optional<Point> ProgramDriver::findPrimaryButton (const juce::Image& image, int tolerance)
{
    int first = -1, last = -1, left = 0, right = 0;
    for (int y = 40; y < image.getHeight(); ++y)
    {
        int run = 0, best = 0, bestEnd = 0;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            run = isNear (image.getPixelAt (x, y), primaryGreen, tolerance) ? run + 1 : 0;
            if (run > best)
            {
                best = run;
                bestEnd = x;
            }
        }
        if (best >= 100)
        {
            if (first < 0)
            {
                first = y;
                // bestEnd is the run's last pixel: with 120 pixels ending at 319, the run starts
                // at 319 - 120 + 1 = 200.
                left = bestEnd - best + 1;
                right = bestEnd;
            }
            last = y;
        }
        else if (first >= 0)
            break;
    }
    if (first < 0)
        return std::nullopt;
    return Point { (left + right) / 2, (first + last) / 2 };
}

bool ProgramDriver::waitForDialog (const juce::String& window, bool shown, int timeoutMs, int tolerance)
{
    // A dialog that shows counts once its button stands still in two pictures in a row: it
    // has finished coming in, so a click lands on it.
    bool ended = false;
    std::optional<Point> last;
    return waitUntil ([&]
                      {
                          const auto image = capture (window);
                          const auto button = image.isValid() ? findPrimaryButton (image, tolerance) : std::nullopt;
                          const bool steady = button.has_value() && last.has_value() && button->x == last->x && button->y == last->y;
                          // A picture without a button clears this, so the two equal positions
                          // must come from pictures directly after one another.
                          last = button;
                          // A failed picture never counts as a closed dialog, although it shows no
                          // button either.
                          if (image.isValid() && (shown ? steady : ! button.has_value()))
                              return true;
                          ended = pid <= 0 || ! isRunning();
                          return ended; },
                      timeoutMs)
           && ! ended;
}

// One pixel in the area that differs by more than 8 in a colour channel is enough; smaller
// differences are taken as noise. An area that doesn't fit in both pictures never counts as
// changed.
bool ProgramDriver::waitForChange (const juce::String& window, juce::Rectangle<int> area, const juce::Image& before, int timeoutMs) const
{
    return waitUntil ([&]
                      {
                          const auto image = capture (window);
                          if (! image.isValid() || ! image.getBounds().contains (area) || ! before.getBounds().contains (area))
                              return false;
                          for (int y = area.getY(); y < area.getBottom(); ++y)
                              for (int x = area.getX(); x < area.getRight(); ++x)
                                  if (! isNear (image.getPixelAt (x, y), before.getPixelAt (x, y), 8))
                                      return true;
                          return false; },
                      timeoutMs);
}

// An open menu is a window of its own, so two visible windows mean a menu is showing and one means
// it is closed. Any other extra window counts the same.
bool ProgramDriver::waitForMenu (bool shown, int timeoutMs) const
{
    return waitUntil ([&]
                      { return (visibleWindows().size() > 1) == shown; },
                      timeoutMs);
}

// A window not yet drawn has one flat colour, so a pixel unlike the top left one is taken as the
// sign of painting. Looking at one pixel in 7 both ways checks about a 49th of them.
bool ProgramDriver::waitForPainted (const juce::String& window, int timeoutMs) const
{
    return waitUntil ([&]
                      {
                          const auto image = capture (window);
                          if (! image.isValid())
                              return false;
                          const auto first = image.getPixelAt (0, 0);
                          for (int y = 0; y < image.getHeight(); y += 7)
                              for (int x = 0; x < image.getWidth(); x += 7)
                                  if (image.getPixelAt (x, y) != first)
                                      return true;
                          return false; },
                      timeoutMs);
}

// The watched area reaches from the right edge to twice the button's distance from it, which puts
// the pointer at its centre.
bool ProgramDriver::hoverCloseButton (const juce::String& window, int timeoutMs) const
{
    const auto width = geometryOf (window).width;
    const juce::Rectangle<int> button (width - 2 * Spot::closeFromRight, 0, 2 * Spot::closeFromRight, 2 * Spot::closeY);
    // Taken before the pointer moves, as the highlight is recognised by its difference from this
    // picture.
    const auto before = capture (window);
    run ({ "xdotool", "mousemove", "--window", window, juce::String (width - Spot::closeFromRight), juce::String (Spot::closeY) });
    return waitForChange (window, button, before, timeoutMs);
}

} // namespace TazuTest
