/*
 * Runs the application as a separate process and drives it from outside. The constructor prepares
 * a private home, and start spawns the program there with its output appended to one file. Tests
 * then follow it through that file, its logs and its exit status, and operate its windows with
 * xdotool. The process id is the shared state: it is positive while a child is uncollected, and
 * isRunning fetches the exit status and resets the id. The waiting methods poll until a deadline.
 */
#include "ProgramDriver.h"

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

namespace ViewsTest
{

ProgramDriver::ProgramDriver (const juce::File& folder) : homeFolder (folder)
{
    // run and tmp are then closed to other users; a directory named by XDG_RUNTIME_DIR must have
    // mode 0700.
    for (auto sub : { ".local/share", ".config", ".cache", "Documents", "Desktop", "tmp", "run" })
        homeFolder.getChildFile (sub).createDirectory();
    ::chmod (homeFolder.getChildFile ("run").getFullPathName().toRawUTF8(), 0700);
    ::chmod (homeFolder.getChildFile ("tmp").getFullPathName().toRawUTF8(), 0700);
}

ProgramDriver::~ProgramDriver()
{
    closeInput();
    if (pid > 0 && isRunning())
    {
        // The wait after the kill collects the child, which would otherwise stay as a zombie.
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

// Replaces the whole file, so other settings in it are lost. The folder name is lower case: the
// family "Piano" goes to Documents/Tazu/piano/settings.json. The var takes over the new object and
// frees it.
void ProgramDriver::setLibraryFolder (const juce::String& family, const juce::File& folder) const
{
    const auto file = documentsFolder().getChildFile ("Tazu").getChildFile (family.toLowerCase()).getChildFile ("settings.json");
    file.getParentDirectory().createDirectory();
    auto* object = new juce::DynamicObject();
    object->setProperty ("library_folder", folder.getFullPathName());
    file.replaceWithText (juce::JSON::toString (juce::var (object)));
}

bool ProgramDriver::start (const juce::StringArray& arguments,
                           const std::optional<juce::String>& standardInput,
                           const std::map<juce::String, juce::String>& environment)
{
    // One child at a time. Another start is allowed once the first has ended, and its output is
    // added to the same file.
    if (pid > 0 && isRunning())
        return false;
    status = -1;

    // The environment: this process's, with the home and every folder variable private.
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        // Split at the first '=', as a value may contain more: A=b=c gives A and b=c.
        const auto equals = entry.find ('=');
        if (equals != std::string::npos)
            variables[entry.substr (0, equals)] = entry.substr (equals + 1);
    }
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
    // Applied last, so a test can override the private folders or bring back an erased name.
    for (const auto& [name, value] : environment)
        variables[name.toStdString()] = value.toStdString();

    std::vector<std::string> envStrings;
    for (const auto& [name, value] : variables)
        envStrings.push_back (name + "=" + value);
    // Pointers are taken after the last string is added, since a growing vector moves its strings
    // and would leave them dangling.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back (s.data());
    envp.push_back (nullptr);

    std::vector<std::string> argStrings { TAZU_DORVO_EXECUTABLE };
    for (const auto& a : arguments)
        argStrings.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    closeInput();
    const bool withInput = standardInput.has_value() || keepInput;
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and never see it end. The dup2 actions below give descriptors 0 to 2 without that flag.
    int inputPipe[2] = { -1, -1 };
    if (withInput && ::pipe2 (inputPipe, O_CLOEXEC) != 0)
        return false;

    const auto out = ::open (outputFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const auto devNull = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, withInput ? inputPipe[0] : devNull, 0);
    posix_spawn_file_actions_adddup2 (&actions, out, 1);
    posix_spawn_file_actions_adddup2 (&actions, out, 2);

    const auto spawned = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ::close (out);
    ::close (devNull);

    if (withInput)
    {
        ::close (inputPipe[0]);
        inputFd = inputPipe[1];
        // A given text is written before the pipe is closed, so a long one may block until the
        // program reads. With keepInput the pipe stays open for later writeInput calls.
        if (spawned == 0 && standardInput.has_value())
            writeInput (*standardInput);
        if (spawned != 0 || ! keepInput)
            closeInput();
    }

    if (spawned != 0)
    {
        // posix_spawn leaves pid unspecified on failure; -1 keeps later signals and waits from
        // using it.
        pid = -1;
        return false;
    }
    return true;
}

bool ProgramDriver::writeInput (const juce::String& text)
{
    const auto bytes = text.toStdString();
    ssize_t written = 0;
    // A pipe may take less than asked: if 60 of 100 bytes go through, the next write starts at
    // byte 60. Without an open input the loop is skipped and the result is false.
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
    inputFd = -1;
}

bool ProgramDriver::isRunning()
{
    if (pid <= 0)
        return false;
    int wstatus = 0;
    // WNOHANG returns 0 while the child runs. Its id comes back once, with the status; after that
    // the system may reuse the number, so it is forgotten at once. Death by a signal sets status
    // to -1.
    const auto r = ::waitpid (pid, &wstatus, WNOHANG);
    if (r == 0)
        return true;
    if (r == pid)
        status = WIFEXITED (wstatus) ? WEXITSTATUS (wstatus) : -1;
    pid = -1;
    return false;
}

// A timeout leaves the program running; stopping it is up to the caller.
bool ProgramDriver::waitForExit (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (isRunning())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (20);
    }
    return true;
}

void ProgramDriver::terminate()
{
    // Guarded because kill treats 0 and -1 as whole groups of processes. The signal is just sent:
    // the exit still has to be collected through isRunning or waitForExit.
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
    // The directory listing has no promised order, so the names decide how the texts are joined.
    logs.sort();
    juce::String text;
    for (const auto& f : logs)
        text << f.loadFileAsString();
    return text;
}

bool ProgramDriver::waitForLog (const juce::String& text, int timeoutMs, int occurrences) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        const auto log = logText();
        int count = 0;
        // Steps one character past each hit, so overlapping matches count: "aa" is found twice in
        // "aaa". The log is read before the clock, so a timeout of 0 still checks once.
        for (int at = log.indexOf (text); at >= 0; at = log.indexOf (at + 1, text))
            ++count;
        if (count >= occurrences)
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (50);
    }
}

juce::String ProgramDriver::run (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    // Read before waiting, as a tool that fills the pipe cannot end until its output is read.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return output.trim();
}

juce::String ProgramDriver::waitForWindow (const juce::String& namePattern, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() <= end)
    {
        if (pid <= 0)
            return {};
        // --all requires both the process and the name to match. Several hits come one per line,
        // and the first is taken.
        const auto found = run ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String (pid), "--name", namePattern })
                               .upToFirstOccurrenceOf ("\n", false, false);
        if (found.isNotEmpty())
        {
            // Moves and clicks made while the first messages after mapping run can be
            // lost to the framework's own placement of a new window.
            juce::Thread::sleep (500);
            return found;
        }
        juce::Thread::sleep (100);
    }
    return {};
}

juce::StringArray ProgramDriver::visibleWindows() const
{
    if (pid <= 0)
        return {};
    auto ids = juce::StringArray::fromLines (run ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String (pid) }));
    ids.removeEmptyStrings();
    return ids;
}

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

void ProgramDriver::click (const juce::String& window, int x, int y)
{
    // The click goes to whatever lies under the pointer, so the window is raised and the pointer
    // placed first. x and y count from the window's own corner.
    run ({ "xdotool", "windowraise", window });
    run ({ "xdotool", "mousemove", "--window", window, juce::String (x), juce::String (y) });
    juce::Thread::sleep (100);
    run ({ "xdotool", "click", "1" });
    juce::Thread::sleep (150);
}

void ProgramDriver::type (const juce::String& window, const juce::String& text)
{
    // Typed keys go to the focused window, so --sync waits until the focus has changed.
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
    png.getParentDirectory().createDirectory();
    // An older picture of the same name would otherwise pass as success when the tool fails.
    png.deleteFile();
    run ({ "import", "-window", "root", png.getFullPathName() }, 20000);
    return png.existsAsFile();
}

} // namespace ViewsTest
