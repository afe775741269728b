#pragma once

// What the update notice is shown for: the check at the main window's first appearance, the
// help menu's check, or an answer that everything is up to date. `auto_` stands for the mode
// "auto" (a keyword here).
enum class UpdateMode { auto_ = 0, manual = 1, allLastVersion = 2 };
