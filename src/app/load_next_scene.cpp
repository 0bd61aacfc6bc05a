/*
 * A single task suspends for kWaitSeconds, then asks the scene manager for the splash.
 */
#include "src/app/load_next_scene.h"

#include "src/shared/app_constant.h"

STAGE_REGISTER(LoadNextScene) {}

stage::Task LoadNextScene::LoadSplashLater() {
    co_await stage::WaitForSeconds{kWaitSeconds};
    stage::Engine::Current().scenes().LoadScene(AppConstant::SPLASH);
}
