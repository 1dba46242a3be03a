// The program's end on a termination request (SIGINT, SIGTERM, SIGHUP): it
// ends as by its close box, with the exit save, whatever is open or running
// then.
#pragma once

#include <QObject>
#include <QTimer>

namespace vordex::app {

class TFRMVORDEX;

class Termination : public QObject {
    Q_OBJECT
public:
    // Listens for requests on `asked` (platform::terminationRequests());
    // nothing when it is negative.
    Termination(TFRMVORDEX& window, int asked);

    // One request. The steps repeat until the message loop ends, so that a
    // window opened meanwhile goes too; a later request takes the next step at
    // once, never waits behind the first.
    void asks();

private:
    void step();

    TFRMVORDEX& window_;
    QTimer steps_;
};

} // namespace vordex::app
