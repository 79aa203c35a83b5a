#pragma once
// The application's icon, in every size the build made from its SVG.
#include <QIcon>

namespace quorvel {

QIcon ApplicationIcon();

}  // namespace quorvel
