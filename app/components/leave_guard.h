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

    // First takes in what the page holds but has not been told yet (text
    // still in a focused box), then asks the user when leaving would drop
    // work; true when leaving may go on, without a question when nothing
    // would be lost. Work under way that the user lets go is stopped before
    // this returns. A request while another is open gets false at once: the
    // open one decides.
    virtual QCoro::Task<bool> ConfirmLeaveAsync(LeaveReason reason) = 0;
};

}  // namespace quorvel::components
