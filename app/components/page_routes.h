#pragma once
// The application's page addresses, relative to the UI's base address.
namespace quorvel::components {

// The root: the first page the web view shows.
inline constexpr auto StartupRoute = "/";
inline constexpr auto WorkspaceRoute = "/workspace";
inline constexpr auto AboutRoute = "/about";
inline constexpr auto UpdatesRoute = "/updates";

}  // namespace quorvel::components
