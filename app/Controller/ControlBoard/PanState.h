#pragma once

// The states of a drag gesture, as the controls receive them from the mouse.
enum class PanState { possible, began, changed, ended, cancelled, failed };
