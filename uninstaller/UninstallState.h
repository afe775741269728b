#pragma once

namespace Corvalle_Uninstaller {

// The wizard's pages.
enum class UninstallState { welcome = 0, progress = 1, complete = 2 };

}  // namespace Corvalle_Uninstaller
