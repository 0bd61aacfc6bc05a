// SmartThemeButton — a catalogue button that fetches its own files: the thumbnail once the
// button comes within 810 units of the editor's check point, and the content bundle when its
// download button is pressed, with a progress panel. Both go into the download cache
// (download_cache.h), and the entry's paths then point at the cached files; a finished bundle
// is marked in the stored settings ("TRANS" and the entry's id).
//
// A download either finishes with the server's answer or fails: a connection error, an HTTP
// error status or an address that names no plain cache file is a failure that marks nothing
// and deletes what arrived, and the button can try again: a bundle with its download button
// back; a thumbnail on a later check, each retry waiting twice as long as the one before
// (1 s, 2 s, 4 s), and after kThumbnailTries failed tries not again: the button then keeps
// its error state (status ERROR, the icon tinted kThumbnailFailedTint). One button runs one
// thumbnail and one bundle download at a time; a second press while its bundle downloads, or after
// it finished, does nothing.
//
// `webBundle` is assigned by the button's owner before the button starts. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/per_instance.h"
#include "engine/core/stage.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/shared/shared_records.h"
#include "src/shared/shared_types.h"

class SmartThemeButton : public stage::Component {
    STAGE_COMPONENT(SmartThemeButton, stage::Component)

  public:
    // How near the check point a button must come before it fetches its thumbnail.
    static constexpr float kThumbnailDistance = 810;
    // How often a failing thumbnail download is tried in all, and the wait before the first
    // retry (game seconds; doubled after each further failure).
    static constexpr int kThumbnailTries = 4;
    static constexpr double kThumbnailFirstRetry = 1;
    // The icon's colour once the thumbnail has been given up.
    static constexpr stage::Color kThumbnailFailedTint{1, 0.55f, 0.55f, 0.6f};

    stage::Ref<stage::Button> mainButton;
    stage::Ref<stage::Image> icon;
    stage::Ref<stage::Text> themeName;
    stage::Ref<stage::Image> borderImage;
    stage::Ref<stage::GameObject> newTag;
    stage::Ref<stage::GameObject> downloadPanel;
    stage::Ref<stage::Button> downloadButton;
    stage::Ref<stage::Text> downlodPercentage;
    std::vector<stage::Ref<stage::Image>> fillableImage;
    bool isBundle = false;
    std::string dwldAssetBundlePath;
    std::string dwldTexturePath;
    std::optional<WebBundle> webBundle;
    stage::TaskHandle thumbnailTask;
    stage::TaskHandle assetBundleTask;
    std::string notifyAssetBundleDwldFunc;
    std::string notifyThumbnailDwldFunc;
    FileStatus assetStatus = FileStatus::NONE;
    FileStatus thumbnailStatus = FileStatus::NONE;

    void StartToLoadThumb();
    void ExecuteTaskThumbnail();
    virtual void OnThumbnailDownloded();
    void SetImageThumbnail(const std::string& path);
    void StartDownloadAssetBundle();

    // "42.51%" for 0.4251, whatever the locale.
    static std::string FormatProgress(float progress);

  protected:
    void Start() override;
    virtual void OnAssetBundleDownloaded();

  private:
    stage::Task LoadWebThumbnail(std::string file);
    stage::Task StartDownloadAsset(std::string file);
    void ShowDownloadButton();

    // A thumbnail download failed: plans the next try, or gives up after the last.
    void ThumbnailFailed();

    std::shared_ptr<stage::Sprite> thumbnail_;  // what `icon` shows
    stage::PerInstance<int> thumbnailFailures_;
    stage::PerInstance<double> nextThumbnailTryAt_;  // game time
};
