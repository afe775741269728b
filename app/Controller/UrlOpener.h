#pragma once

#include <QUrl>

// Opens a web address in the user's browser. Only http and https addresses with a host are
// opened; anything else answers false without opening.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool openUrl(const QUrl& url) = 0;

  static bool isWebAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
           !url.host().isEmpty();
  }
};

// The desktop's default browser.
class QtUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;
};
