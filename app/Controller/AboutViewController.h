#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

class MainScreen;
class QLabel;
class QPushButton;
class Desktop;

// The About window's content: product name, version (" Staging" added when the staging service is
// configured) and rights line over a gradient from black to "54Color", and a link to the maker's
// web page. Centred on the screen whenever it appears. Main thread.
class AboutViewController : public QWidget {
 public:
  static constexpr const char* kWebsite = "https://www.tarrowin.com";

  struct Dependencies {
    std::function<std::string(std::string_view)> localizedString;
    std::string version;  // empty: the label keeps its text
    bool isStaging = false;
    Desktop& desktop;  // opens the web page
    const MainScreen& screen;
    std::function<void(std::string_view)> info;  // the log's information line
  };

  // "<version_text> <version>", and " Staging" when staging.
  static QString versionText(const QString& versionWord, const QString& version, bool staging);

  explicit AboutViewController(Dependencies dependencies, QWidget* parent = nullptr);

  void viewDidLoad();
  void onClickWebsite();

  QLabel* productLabel;
  QLabel* versionLabel;
  QLabel* rightLabel;
  QPushButton* websiteButton;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Dependencies d_;
};
