// The application as it ships, plus controls for end-to-end tests; without
// their environment variables nothing is added:
//   QUORVEL_E2E_MENU_FIFO     a FIFO whose lines choose main-menu items
//   QUORVEL_E2E_SAVE_FOLDER   save dialogs are answered with this folder, and
//                             the clipboard's text is echoed on stdout
// and the loopback addresses of loopback_services.h.
#include "app/program.h"
#include "loopback_services.h"
#include "menu_control.h"
#include "save_dialog_answer.h"

#include <QMainWindow>

int main(int argc, char** argv) {
    quorvel::Program::Exit(quorvel::Program::Run(
        argc, argv,
        [](QMainWindow& window) {
            const auto fifo = qEnvironmentVariable("QUORVEL_E2E_MENU_FIFO");
            if (!fifo.isEmpty()) new quorvel::test::MenuControl(fifo, window);
            const auto saveFolder = qEnvironmentVariable("QUORVEL_E2E_SAVE_FOLDER");
            if (!saveFolder.isEmpty()) {
                new quorvel::test::SaveDialogAnswer(saveFolder, &window);
                quorvel::test::EchoClipboard(&window);
            }
        },
        quorvel::test::UseLoopbackServices));
}
