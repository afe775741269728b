#pragma once

#include <memory>

class AppDelegate;
class Desktop;
class QMenuBar;

// The main menu: the application's menu (About, the engineering panel, Quit), Edit (detection
// and tracking items), Help (updates, issue report, manual) and the maker's menu (website). Fills
// the delegate's item fields and sends each item's action to it; Quit asks the desktop to quit.
// Titles are the resource's until the delegate localises them.
std::unique_ptr<QMenuBar> makeMainMenu(AppDelegate& delegate, Desktop& desktop);
