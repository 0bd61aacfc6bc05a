#include "src/catalogue/smart_theme_button.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "engine/store/settings_store.h"
#include "engine/web/web_request.h"
#include "src/catalogue/catalogue_events.h"
#include "src/catalogue/download_cache.h"
#include "src/catalogue/player_prefs_helper.h"
#include "src/catalogue/thumbnail_loader.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"

STAGE_REGISTER(SmartThemeButton) {
    type.Field("mainButton", &SmartThemeButton::mainButton)
        .Field("icon", &SmartThemeButton::icon)
        .Field("themeName", &SmartThemeButton::themeName)
        .Field("borderImage", &SmartThemeButton::borderImage)
        .Field("newTag", &SmartThemeButton::newTag)
        .Field("downloadPanel", &SmartThemeButton::downloadPanel)
        .Field("downloadButton", &SmartThemeButton::downloadButton)
        .Field("downlodPercentage", &SmartThemeButton::downlodPercentage)
        .Field("fillableImage", &SmartThemeButton::fillableImage)
        .Field("isBundle", &SmartThemeButton::isBundle)
        .Field("notifyAssetBundleDwldFunc", &SmartThemeButton::notifyAssetBundleDwldFunc)
        .Field("notifyThumbnailDwldFunc", &SmartThemeButton::notifyThumbnailDwldFunc)
        .Operation("StartToLoadThumb", &SmartThemeButton::StartToLoadThumb)
        .Operation("ExecuteTaskThumbnail", &SmartThemeButton::ExecuteTaskThumbnail)
        .Operation("OnThumbnailDownloded", &SmartThemeButton::OnThumbnailDownloded)
        .Operation("StartDownloadAssetBundle", &SmartThemeButton::StartDownloadAssetBundle);
}

namespace {

std::string DownloadFailure(const char* what, int id, const std::string& error) {
    return std::string("Found an error while downloading lyrics ") + what + " " +
           std::to_string(id) + " || Error is : " + error;
}

// An HTTP error status fails a download as a connection error does.
bool Downloaded(const stage::WebRequest& request) {
    return request.result() == stage::WebRequestResult::Success;
}

}  // namespace

std::string SmartThemeButton::FormatProgress(float progress) {
    char digits[32];
    // to_chars writes no terminating zero, so the string is cut at the end pointer it returns. A
    // progress from 0 to 1 needs at most the six characters of "100.00", far below the buffer
    // size.
    auto end = std::to_chars(digits, digits + sizeof digits - 1, progress * 100.0f,
                             std::chars_format::fixed, 2)
                   .ptr;
    return std::string(digits, end) + "%";
}

// Needs the entry to be set already: without one, no paths are copied and the thumbnail check is
// not scheduled. An entry with an empty thumbnail path gets no check either.
void SmartThemeButton::Start() {
    if (!webBundle) return;
    dwldAssetBundlePath = webBundle->BundlePath;
    dwldTexturePath = webBundle->ThumbnailPath;
    if (!webBundle->ThumbnailPath.empty()) InvokeRepeating("StartToLoadThumb", 0.5f, 0.5f);
}

void SmartThemeButton::StartToLoadThumb() {
    if (!isBundle || thumbnailTask || stage::Time::time() < nextThumbnailTryAt_) return;
    stage::Transform* checkPoint = catalogue::viewPoint ? catalogue::viewPoint() : nullptr;
    if (!checkPoint) return;
    if ((checkPoint->position() - transform().position()).Length() <= kThumbnailDistance)
        ExecuteTaskThumbnail();
}

// A web address leads to a download task, while any other path is taken as a local file, shown at
// once, and ends the repeating check. A missing entry makes `value()` throw, which the outer
// handler turns into the error status and a log line.
void SmartThemeButton::ExecuteTaskThumbnail() {
    try {
        thumbnailStatus = FileStatus::LOADING;
        const std::string& address = webBundle.value().ThumbnailPath;
        if (Utility::IsWebUrl(address)) {
            std::string file;
            try {
                file = downloadcache::PrepareFileFor(address, downloadcache::Folder::Thumbnails)
                           .string();
            } catch (const std::invalid_argument& e) {
                // The address will not change: no later check tries it again.
                thumbnailStatus = FileStatus::ERROR;
                CancelInvoke("StartToLoadThumb");
                LoggerHelper::Print(DownloadFailure("Texture", webBundle->Id, e.what()));
                return;
            }
            thumbnailTask = StartTask(LoadWebThumbnail(std::move(file)));
        } else {
            SetImageThumbnail(address);
            CancelInvoke("StartToLoadThumb");
        }
    } catch (const std::exception& e) {
        thumbnailStatus = FileStatus::ERROR;
        LoggerHelper::Print(std::string("Found an error on ExecuteTaskThumbnail() ") + e.what());
    }
}

stage::Task SmartThemeButton::LoadWebThumbnail(std::string file) {
    thumbnailStatus = FileStatus::LOADING;
    dwldTexturePath = file;
    stage::WebRequest request = stage::WebRequest::GetFile(webBundle->ThumbnailPath, file);
    while (!request.isDone()) co_await stage::NextFrame{};
    if (!Downloaded(request)) {
        thumbnailStatus = FileStatus::ERROR;
        downloadcache::DiscardPartial(file);
        LoggerHelper::Print(DownloadFailure("Texture", webBundle->Id, request.error()));
        request.Release();
        thumbnailTask = {};
        ThumbnailFailed();
        co_return;
    }
    request.Release();
    OnThumbnailDownloded();
}

void SmartThemeButton::ThumbnailFailed() {
    thumbnailFailures_ += 1;
    if (thumbnailFailures_ < kThumbnailTries) {
        // A check within reach after the wait starts a new download.
        nextThumbnailTryAt_ =
            stage::Time::time() + kThumbnailFirstRetry * (1 << (thumbnailFailures_ - 1));
        return;
    }
    CancelInvoke("StartToLoadThumb");
    if (stage::Image* image = icon.Get()) image->SetColor(kThumbnailFailedTint);
    LoggerHelper::Print("The thumbnail of " + std::to_string(webBundle->Id) +
                        " could not be downloaded in " + std::to_string(kThumbnailTries) +
                        " tries; no more are made");
}

void SmartThemeButton::OnThumbnailDownloded() {
    try {
        thumbnailStatus = FileStatus::READY;
        // The entry now names the cached file instead of the web address. Should
        // ExecuteTaskThumbnail run again, it takes the local branch and cancels the repeating
        // check.
        webBundle.value().ThumbnailPath = dwldTexturePath;
        SetImageThumbnail(dwldTexturePath);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on  OnThumbnailDownloded:- ") + e.what());
    }
}

void SmartThemeButton::SetImageThumbnail(const std::string& path) {
    if (!Utility::FileChk(path, false)) return;
    // Read (bounded) and decoded on the workers; the icon changes when the picture is ready.
    auto loading = catalogue::LoadThumbnailAsync(path);
    stage::Ref<SmartThemeButton> self(this);
    loading.OnCompleted([self, loading, path] {
        SmartThemeButton* button = self.Get();
        if (!button) return;
        if (loading.failed()) {
            stage::Log::Error("thumbnail " + loading.error());
            LoggerHelper::Print("Texture is null.! File Path is : " + path);
            return;
        }
        button->thumbnail_ = stage::Sprite::FromTexture(loading.result());
        if (stage::Image* image = button->icon.Get()) image->SetSprite(button->thumbnail_);
    });
}

void SmartThemeButton::StartDownloadAssetBundle() {
    // The handle blocks a second press while the bundle downloads. Success leaves it set, so a
    // finished bundle is not fetched again; the failure branch of StartDownloadAsset empties it.
    if (assetBundleTask || !webBundle) return;
    std::string file;
    try {
        file =
            downloadcache::PrepareFileFor(webBundle->BundlePath, downloadcache::Folder::AssetBundle)
                .string();
    } catch (const std::invalid_argument& e) {
        // The address gave no usable cache file name, so no task starts and the handle stays
        // empty. The download button comes back, and another press runs the same check again.
        assetStatus = FileStatus::ERROR;
        ShowDownloadButton();
        LoggerHelper::Print(DownloadFailure("assetbundle", webBundle->Id, e.what()));
        return;
    }
    assetBundleTask = StartTask(StartDownloadAsset(std::move(file)));
}

void SmartThemeButton::ShowDownloadButton() {
    if (stage::GameObject* panel = downloadPanel.Get()) panel->SetActive(false);
    if (stage::Button* button = downloadButton.Get()) button->gameObject().SetActive(true);
}

// Swaps the download button for the progress panel, then updates the display once per frame until
// the request is done. Failure swaps them back through ShowDownloadButton; success leaves the
// button hidden and goes on to OnAssetBundleDownloaded.
stage::Task SmartThemeButton::StartDownloadAsset(std::string file) {
    assetStatus = FileStatus::LOADING;
    dwldAssetBundlePath = file;
    if (stage::Button* button = downloadButton.Get()) button->gameObject().SetActive(false);
    if (stage::GameObject* panel = downloadPanel.Get()) panel->SetActive(true);
    stage::WebRequest request = stage::WebRequest::GetFile(webBundle->BundlePath, file);
    while (!request.isDone()) {
        const float progress = request.progress();
        // The images empty as the download advances: at progress 0.25 each is filled to 0.75 while
        // the text reads "25.00%".
        for (const stage::Ref<stage::Image>& fill : fillableImage)
            if (stage::Image* image = fill.Get()) image->SetFillAmount(1 - progress);
        if (stage::Text* text = downlodPercentage.Get()) text->SetText(FormatProgress(progress));
        co_await stage::NextFrame{};
    }
    if (!Downloaded(request)) {
        assetStatus = FileStatus::ERROR;
        downloadcache::DiscardPartial(file);
        ShowDownloadButton();
        // The error text is read from the request for the toast and the log before the request is
        // released.
        LoggerHelper::_ShowAndroidToastMessage(request.error());
        LoggerHelper::Print(DownloadFailure("assetbundle", webBundle->Id, request.error()));
        request.Release();
        assetBundleTask = {};
        co_return;
    }
    if (stage::Text* text = downlodPercentage.Get()) text->gameObject().SetActive(false);
    OnAssetBundleDownloaded();
    // Backslashes go into a copy for the log line; the path kept in the entry is not altered.
    std::string shown = dwldAssetBundlePath;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    LoggerHelper::Print("Download Lyrics Style saved to: " + shown + "\r\n" + request.error());
    request.Release();
}

void SmartThemeButton::OnAssetBundleDownloaded() {
    try {
        assetStatus = FileStatus::READY;
        if (stage::GameObject* panel = downloadPanel.Get()) panel->SetActive(false);
        // Both branches write 1 under the key from DownloadMarkKey, so the mark is the same
        // whether or not a PlayerPrefsHelper is alive. For id 12 the key is "TRANS12".
        if (PlayerPrefsHelper* prefs = PlayerPrefsHelper::instance.Get()) {
            prefs->DoDownloadMarkBG(webBundle.value().Id);
        } else {
            stage::SettingsStore::Main().SetInt(
                PlayerPrefsHelper::DownloadMarkKey(webBundle.value().Id), 1);
        }
        // Readers of the entry now get the cached file. This must wait until the download is over,
        // because StartDownloadAsset takes its web address from the same field.
        webBundle->BundlePath = dwldAssetBundlePath;
        LoggerHelper::Print("Download Finished Assetbundle, PATH  is :- " + dwldAssetBundlePath);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string(" Found an error on OnFileDownloaded(): ") + e.what());
    }
}
