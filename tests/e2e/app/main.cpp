// The application as it ships, plus a menu control for end-to-end tests
// (QUORVEL_E2E_MENU_FIFO names the FIFO; without it, nothing is added), a
// recording launcher and the loopback addresses of loopback_services.h.
#include "app/program.h"
#include "loopback_services.h"
#include "menu_control.h"

#include <QMainWindow>

int main(int argc, char** argv) {
    return quorvel::Program::Run(
        argc, argv,
        [](QMainWindow& window) {
            const auto fifo = qEnvironmentVariable("QUORVEL_E2E_MENU_FIFO");
            if (!fifo.isEmpty()) new quorvel::test::MenuControl(fifo, window);
        },
        quorvel::test::UseLoopbackServices);
}
