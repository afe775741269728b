/*
 * Hands an address to the desktop only after isWebAddress() accepts it.
 */
#include "Controller/UrlOpener.h"

#include <QDesktopServices>

bool QtUrlOpener::openUrl(const QUrl& url) { return isWebAddress(url) && QDesktopServices::openUrl(url); }
