/*
 * Passes the player's observables, queries and transport straight through to one PlayerManager,
 * and adds the file dialog that feeds it. The mode read when the dialog opens sets its filter, how
 * many files can be picked and how the choice is handled. The choice comes back later through a
 * signal, as one video or a list of images.
 */
#include "Binding/PlayerManagerWindowSource.h"

#include <QFileDialog>

#include <filesystem>
#include <vector>

#include "Manager/PlayerManager.h"

QString PlayerManagerWindowSource::nameFilter(PlayerMode mode) {
  QStringList patterns;
  for (const std::string& type : PlayerManager::allowedTypes(mode)) patterns << "*." + QString::fromStdString(type);
  // QFileDialog takes the patterns from inside the parentheses, split at spaces: types "png" and
  // "jpg" in image mode give "Images (*.png *.jpg)".
  return (mode == PlayerMode::image ? QStringLiteral("Images (") : QStringLiteral("Videos (")) + patterns.join(' ') +
         ')';
}

std::shared_ptr<Observable<PlayerMode>> PlayerManagerWindowSource::mode() { return player_.mode; }
std::shared_ptr<Observable<bool>> PlayerManagerWindowSource::setupComplete() { return player_.setupComplete; }
std::shared_ptr<Observable<double>> PlayerManagerWindowSource::currentTime() { return player_.currentTime; }
std::shared_ptr<Observable<PlayerStatus>> PlayerManagerWindowSource::status() { return player_.status; }
std::string PlayerManagerWindowSource::fileName() const { return player_.fileName(); }
double PlayerManagerWindowSource::duration() const { return player_.duration(); }
std::size_t PlayerManagerWindowSource::imageCount() const { return player_.imageCount(); }
int PlayerManagerWindowSource::currentIndex() const { return player_.currentIndex(); }
bool PlayerManagerWindowSource::hasValidAsset() const { return player_.hasValidAsset(); }
void PlayerManagerWindowSource::play() { player_.play(); }
void PlayerManagerWindowSource::pause() { player_.pause(); }
void PlayerManagerWindowSource::stepForward() { player_.stepForward(); }
void PlayerManagerWindowSource::stepBackward() { player_.stepBackward(); }

void PlayerManagerWindowSource::openFile(QWidget* window) {
  // Read once and captured below, so the answer is handled by the mode the filter was built for,
  // even if the mode changes meanwhile.
  const PlayerMode mode = player_.mode->value();
  auto* panel = new QFileDialog(window);
  panel->setObjectName(QStringLiteral("openFilePanel"));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  // The toolkit's own dialog everywhere, so it is a sheet on the window as the panel is.
  panel->setOption(QFileDialog::DontUseNativeDialog);
  panel->setOption(QFileDialog::ReadOnly);  // no folder creation
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setFileMode(mode == PlayerMode::image ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  panel->setNameFilter(nameFilter(mode));
  panel->setWindowModality(Qt::WindowModal);
  // The dialog may still be open when the manager goes; a weak pointer neither keeps it alive nor
  // dangles.
  std::weak_ptr<PlayerManager> weak = player_.weak_from_this();
  QObject::connect(panel, &QFileDialog::filesSelected, panel, [weak, mode](const QStringList& files) {
    auto player = weak.lock();
    if (!player || files.isEmpty()) return;
    if (mode == PlayerMode::video) {
      player->openVideo(files.front().toStdString());
      return;
    }
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files) paths.emplace_back(file.toStdString());
    player->openImages(paths);
  });
  // Returns at once, so the dialog must be on the heap; WA_DeleteOnClose frees it.
  panel->open();
}
