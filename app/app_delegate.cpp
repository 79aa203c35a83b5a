/*
 * Supplies the application host and reshapes the main menu by identifier. BuildMenu removes five
 * standard menus, inserts the update check into the application menu and then replaces Help. The
 * menu actions are static functions, so they need no delegate object: two raise AppMenuCommands
 * events, and OpenSupport starts a coroutine that can outlive the call.
 */
#include "app/app_delegate.h"

#include "app/app_menu_commands.h"
#include "app/composition_root.h"
#include "platform/device/browser.h"
#include "base/errors.h"

#include <QLoggingCategory>
#include <QUrl>

#include <exception>
#include <string>

namespace quorvel {
namespace {

Q_LOGGING_CATEGORY(AppLog, "quorvel.app")

// Runs on its own once started; whether a page opened is not reported, and a
// failure is only logged: nothing in a menu can show it.
QCoro::Task<> OpenSupportPage() {
    // The handlers sit inside the coroutine because its caller drops the Task: an exception that
    // left it after a suspension would reach nobody.
    try {
        co_await platform::Browser::Default().OpenAsync(QUrl(QString::fromUtf8(SupportUrl)),
                                                        platform::BrowserLaunchMode::SystemPreferred);
    } catch (const std::exception& error) {
        qCWarning(AppLog, "Could not open the support page %s: %s", SupportUrl, error.what());
    } catch (...) {
        qCWarning(AppLog, "Could not open the support page %s.", SupportUrl);
    }
}

}  // namespace

ApplicationHost AppDelegate::CreateApplicationHost(const ServiceOverrides& overrides) const {
    return CompositionRoot::CreateApplicationHost(platform::FileSystem::Current(), overrides);
}

void AppDelegate::BuildMenu(MenuBuilder& builder) const {
    if (builder.System() != MenuSystem::Main) return;

    for (const auto removed : {MenuIdentifier::File, MenuIdentifier::Edit, MenuIdentifier::Format,
                               MenuIdentifier::View, MenuIdentifier::Window}) {
        builder.RemoveMenu(GetMenuIdentifier(removed));
    }

    auto updateCheck = MenuNode::Action(QStringLiteral("Check for &Updates…"),
                                        QStringLiteral("quorvel.action.check-for-updates"),
                                        &AppMenuCommands::RequestUpdateCheck);
    auto updateSection = MenuNode::Menu(QString(), QStringLiteral("quorvel.menu.updates"),
                                        MenuOptions::DisplayInline, {std::move(updateCheck)});
    builder.InsertChildAtStartOfMenu(std::move(updateSection),
                                     GetMenuIdentifier(MenuIdentifier::Application));

    auto support = MenuNode::Action(QStringLiteral("&Support"), QStringLiteral("quorvel.action.support"),
                                    &AppDelegate::OpenSupport);
    auto about = MenuNode::Action(QStringLiteral("&About Quorvel"), QStringLiteral("quorvel.action.about"),
                                  &AppMenuCommands::RequestAbout);
    // One identifier serves twice: it finds the menu to replace and names the new one, which so
    // keeps the old identifier.
    const auto help = GetMenuIdentifier(MenuIdentifier::Help);
    builder.ReplaceMenu(help, MenuNode::Menu(QStringLiteral("&Help"), help, MenuOptions::None,
                                             {std::move(about), std::move(support)}));
}

QString AppDelegate::GetMenuIdentifier(MenuIdentifier identifier) {
    // An optional without a value leads to the exception, whose message carries the enumerator's
    // number; BuildMenu lets it through to its caller.
    if (auto text = PlatformMenuIdentifier(identifier)) return *text;
    throw InvalidOperation("No menu identifier constant for " +
                           std::to_string(static_cast<int>(identifier)));
}

void AppDelegate::OpenSupport() noexcept {
    try {
        // The Task is dropped, but the coroutine goes on by itself after its first suspension. The
        // handler here covers a failure to start it, which noexcept would otherwise turn into
        // termination.
        OpenSupportPage();
    } catch (...) {
        qCWarning(AppLog, "Could not open the support page %s.", SupportUrl);
    }
}

}  // namespace quorvel
