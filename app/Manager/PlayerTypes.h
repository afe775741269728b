#pragma once

// The file source's play state and kind, shared by the source and the windows that drive it.
enum class PlayerStatus { noFile = 0, playing = 1, pause = 2 };
enum class PlayerMode { image = 0, video = 1 };
