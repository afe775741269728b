#include "desktop/QtDesktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <system_error>

#include "desktop/WebAddress.h"

bool QtDesktop::openWebAddress(const std::string& address) {
  if (!IsOpenableWebAddress(address)) return false;
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

Desktop::LaunchResult QtDesktop::launchDetached(const std::filesystem::path& executable,
                                                const std::vector<std::string>& arguments) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(executable, error)) {
    return {false, "no program at " + executable.string()};
  }
  QProcess process;
  process.setProgram(QString::fromStdString(executable.string()));
  QStringList list;
  for (const auto& argument : arguments) list << QString::fromStdString(argument);
  process.setArguments(list);
  if (!process.startDetached()) return {false, process.errorString().toStdString()};
  return {true, {}};
}

void QtDesktop::terminate() {
  // Queued, so that a caller inside an event handler finishes first and a call made before the
  // event loop runs still ends it once it starts.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
