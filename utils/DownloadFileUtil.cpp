/*
 * Runs each download as a polling routine: a kept request answers at once, otherwise a new request
 * is watched frame by frame until it finishes, stalls or fails. OnDownloadFile checks the
 * arguments and starts the routine. A failed attempt goes through RetryAttempDownloadFile, which
 * starts a fresh routine with the count raised by one while the old routine ends. The two
 * callbacks move along from attempt to attempt, so the result callback is called only at the end
 * of that chain, with the request or with none.
 */
#include "utils/DownloadFileUtil.h"

#include "utils/GlobalData.h"
#include "utils/ResourceLoaderManager.h"

namespace Quillon::Utils {

void DownloadFileUtil::start() {
    // GlobalData keeps this object across scene loads; the check avoids a second keeper on an
    // object that already carries one.
    if (!gameObject().getComponent<GlobalData>()) gameObject().addComponent<GlobalData>();
}

void DownloadFileUtil::OnDownloadFile(const std::string& url, ResultCallback resultCallback,
                                      ProgressCallback processCallback, float secondTimeout, bool isCacheWWW,
                                      int maxRetry, float wait) {
    if (url.empty()) {
        if (resultCallback) resultCallback(nullptr);
        return;
    }
    // A negative time-out becomes 1, so the 11th stalled poll in a row fails the attempt; 0 stays
    // 0, and the first one does.
    startRoutine(OnDownloadFileRoutine(url, std::move(resultCallback), std::move(processCallback),
                                       secondTimeout < 0 ? 1.0f : secondTimeout, isCacheWWW, maxRetry, 0, wait));
}

engine::Routine DownloadFileUtil::OnDownloadFileRoutine(std::string url, ResultCallback resultCallback,
                                                        ProgressCallback processCallback, float secondTimeout,
                                                        bool isCacheWWW, int maxRetry, int retryCount, float wait) {
    if (wait > 0) co_await engine::waitSeconds(wait);
    ResourceLoaderManager& loader = ResourceLoaderManager::Instance();
    // Looked up after the wait, so a request that another download stored meanwhile is reused.
    if (WebRequestRef kept = loader.GetWWW(url)) {
        if (resultCallback) resultCallback(kept);
        if (processCallback) processCallback(1.0f);
        co_return;
    }
    ++s_attempts;
    WebRequestRef request = WebRequest::Get(url);
    float cachePercent = 0;
    int unDownLoadStep = 0;
    bool isFailDownload = false;
    int freezeTime = 0;
    for (;;) {
        if (request->isDone()) {
            // An error shows only once the request is done: it fails the attempt as a stall does.
            // Refused for its size, it would be refused again: no retry.
            if (request->refused()) {
                if (resultCallback) resultCallback(nullptr);
                co_return;
            }
            if (isFailDownload || !request->error().empty()) {
                RetryAttempDownloadFile(url, std::move(resultCallback), std::move(processCallback), secondTimeout,
                                        isCacheWWW, maxRetry, retryCount);
                co_return;
            }
            // Stored before the callback, so a callback that clears this URL leaves it cleared.
            if (isCacheWWW) loader.AddWWW(url, request);
            if (resultCallback) resultCallback(request);
            co_return;
        }
        const float progress = request->progress();
        if (progress == cachePercent) {
            ++unDownLoadStep;
            if (static_cast<float>(unDownLoadStep) > secondTimeout * 10) {
                isFailDownload = true;
                request->dispose();  // the stalled transfer is abandoned
                RetryAttempDownloadFile(url, std::move(resultCallback), std::move(processCallback), secondTimeout,
                                        isCacheWWW, maxRetry, retryCount);
                co_return;
            }
            if (processCallback) processCallback(cachePercent);
            // Unlike unDownLoadStep, this count is not reset when progress moves: stalled polls
            // add up over the whole attempt.
            if (++freezeTime >= kFreezeEvery_polls) {
                freezeTime = 0;
                co_await engine::waitSeconds(kFreezePause_sec);
            }
        } else {
            cachePercent = progress;
            unDownLoadStep = 0;
            if (processCallback) processCallback(progress);
        }
        if (!request->error().empty()) isFailDownload = true;
        co_await engine::nextFrame();
    }
}

void DownloadFileUtil::RetryAttempDownloadFile(const std::string& url, ResultCallback resultCallback,
                                               ProgressCallback processCallback, float secondTimeout, bool isCacheWWW,
                                               int maxRetry, int retryCount) {
    // With maxRetry 3, counts 0, 1 and 2 start another attempt and count 3 reports none. The wait
    // is passed as 0, so only the first attempt is delayed.
    if (retryCount < maxRetry) {
        startRoutine(OnDownloadFileRoutine(url, std::move(resultCallback), std::move(processCallback), secondTimeout,
                                           isCacheWWW, maxRetry, retryCount + 1, 0));
        return;
    }
    if (resultCallback) resultCallback(nullptr);
}

}  // namespace Quillon::Utils
