#pragma once

// What a mouse drag on the panorama edits: nothing, the field of view, or the ignored areas.
enum class EditMode { none = 0, fov = 1, ignore = 2 };
