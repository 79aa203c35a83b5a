// The application as it ships, pointed at the end-to-end tests' loopback
// release service, with its file dialog answered at once by the file that
// QUORVEL_BENCH_PICK names: a click on the file input picks it as a user
// would, its native path known. The road benchmark drives it.
#include "app/program.h"
#include "loopback_services.h"
#include "platform/ui/host_page.h"
#include "platform/ui/web_view_host.h"

#include <QMainWindow>
#include <QStringList>

int main(int argc, char** argv) {
    quorvel::Program::Exit(quorvel::Program::Run(
        argc, argv,
        [](QMainWindow& window) {
            const auto pick = qEnvironmentVariable("QUORVEL_BENCH_PICK");
            auto* view = window.findChild<quorvel::platform::WebViewHost*>();
            if (pick.isEmpty() || !view) qFatal("QUORVEL_BENCH_PICK names no file, or the window has no web view");
            view->Page().SetFileChooser([pick](auto, auto, auto) { return QStringList{pick}; });
        },
        quorvel::test::UseLoopbackServices));
}
