#pragma once

/** Implemented by the main window's content to take part in quitting: while it is busy
    (downloads queued, an installer running) the application asks it instead of quitting.
    Message thread. */
class QuitHandler
{
public:
    virtual ~QuitHandler() = default;

    virtual bool isBusy() = 0;

    /** Asks the user and quits (or not) by itself. */
    virtual void askUserToQuit() = 0;
};
