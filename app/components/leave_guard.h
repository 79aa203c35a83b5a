#pragma once
// A page that can hold work the user would lose by leaving it. The window
// asks it before it closes, and the main layout before it takes the user to
// another page. Main thread only.
#include <QCoroTask>

namespace quorvel::components {

// Where the user is going.
enum class LeaveReason { Quit, About, Updates };

class ILeaveGuard {
public:
    virtual ~ILeaveGuard() = default;

    // True when leaving now would drop work the user has not kept; a page
    // that says false is left without a question.
    virtual bool HasWorkToLose() const = 0;
    // Asks the user; true when leaving may go on. A request while the
    // question is open gets false at once: the open question decides.
    virtual QCoro::Task<bool> ConfirmLeaveAsync(LeaveReason reason) = 0;
};

}  // namespace quorvel::components
