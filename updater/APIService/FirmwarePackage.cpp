#include "APIService/FirmwarePackage.h"

#include <cstdlib>

#include "Manager/PackageUnpacker.h"

namespace {
constexpr const char* kDownload = "download(url:)";
}

FirmwarePackage::FirmwarePackage(Dependencies dependencies) : deps_(std::move(dependencies)) {}

std::filesystem::path FirmwarePackage::defaultCacheDir() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
    return std::filesystem::path(cache) / "corvalle-updater";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::filesystem::path(home) / ".cache" / "corvalle-updater";
  return {};
}

void FirmwarePackage::say(const std::string& line) const {
  if (deps_.print) deps_.print(line);
}

void FirmwarePackage::requestVersionCheck(std::function<void(VersionCheckOutcome)> completed) {
  if (!deps_.usb->isConnect()) return;
  const VersionCheckInput input{deps_.usb->product_id(), deps_.usb->vendor_id(),   deps_.config->companyNo,
                                deps_.osText,            deps_.usb->firmwareVersion(), deps_.usb->machineId()};
  const FormFields fields = versionCheckFields(input);
  std::string description = "parameters:[";
  for (const auto& [name, value] : fields) description += "\"" + name + "\": " + value + ", ";
  say(description + "]");
  std::string base = deps_.adminBase;
  while (base.ends_with('/')) base.pop_back();
  const QUrl url(QString::fromStdString(base + versionCheckPath(deps_.config->isStaging)));
  deps_.http->postForm(url, fields, [this, url, completed = std::move(completed)](HttpClient::PostAnswer answer) {
    say("URL:" + url.toString().toStdString());
    if (!answer.ok) {
      say("checkUpdate failure:" + answer.error);
      completed({VersionCheckOutcome::Kind::failed, {}, answer.error});
      return;
    }
    say("response:" + answer.body);
    const VersionCheckOutcome outcome = versionOutcomeFromBody(answer.body, deps_.storageBase);
    if (outcome.kind == VersionCheckOutcome::Kind::failed) say("checkUpdate failure:" + outcome.reason);
    completed(outcome);
  });
}

void FirmwarePackage::download(const std::string& url, std::function<void(int)> progress,
                               std::function<void(Unpacked)> completion) {
  // A relative folder would be the working folder's "update", which is not ours to remove.
  if (!deps_.cacheDir.is_absolute()) {
    say("download: no cache folder (neither XDG_CACHE_HOME nor HOME names an absolute folder)");
    deps_.log->system("[Updater] download cache folder error: neither XDG_CACHE_HOME nor HOME names an absolute folder");
    completion({});
    return;
  }
  const std::filesystem::path folder = deps_.cacheDir / "update";
  say("folderURL:file://" + folder.string() + "/");
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(folder, error))) {
    deps_.log->debug("[Updater] Find the update folder", kDownload);
    std::filesystem::remove_all(folder, error);
    if (error) deps_.log->debug("[Updater] download remove update folder srror", kDownload);
  }
  std::filesystem::create_directories(deps_.cacheDir, error);
  const std::string file = (deps_.cacheDir / "update.zip").string();
  deps_.http->download(
      QUrl(QString::fromStdString(url)), file,
      [this, progress = std::move(progress)](double fraction) {
        say("Download Progress: " + std::to_string(fraction));
        if (progress) progress(static_cast<int>(fraction * 100.0));
      },
      [this, completion = std::move(completion)](HttpClient::DownloadResult result) { downloadCompletion(result, completion); });
}

void FirmwarePackage::downloadCompletion(const HttpClient::DownloadResult& result,
                                         const std::function<void(Unpacked)>& completion) {
  say("download response: " + std::string(result.ok ? "complete" : result.error));
  const std::filesystem::path file = deps_.cacheDir / "update.zip";
  const std::filesystem::path folder = deps_.cacheDir / "update";
  if (!result.ok) {
    deps_.log->system("[Updater] download response srror");
    completion({});
    return;
  }
  say("filePath:" + file.string());
  // The folder may have been made again while the download ran.
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  if (const std::string failed = unpackPackage(file, folder, deps_.unpackLimits); !failed.empty()) {
    say("unzip: " + failed);
    deps_.log->system("[Updater] download something went wrong");
    completion({});
    return;
  }
  say("unzipDirectory:file://" + folder.string() + "/");
  const std::string folderPath = findFirmwareFolder(folder, [this](const std::string& line) { say(line); });
  say("folderPath:" + folderPath);
  if (folderPath.empty()) {
    deps_.log->system("[Updater] download folderPath error");
    completion({});
    return;
  }
  completion({true, folderPath});
}
