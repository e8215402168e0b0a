/*
 * Fetches a file over one reusable libcurl handle and appends it to a local file, so that a broken
 * transfer can go on later. Init must succeed before FileDownload, which sets the options, runs
 * the transfer to its end on the calling thread and judges it by the server's last reply. The two
 * static callbacks receive header lines and file data meanwhile. The handle must not be used by
 * two threads at once.
 */
#include "ZrTool/ZrTool/CUrlTool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <sys/stat.h>

#include "ZrTool/ZrTool/ZrLog.h"

CUrlTool::~CUrlTool()
{
    if (m_curl != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
    // Only our own initialisation is undone; libcurl counts them.
    if (m_globalInit)
        curl_global_cleanup();
}

bool CUrlTool::Init()
{
    if (m_curl != nullptr)
        return true;
    // Remembered apart from the handle, so a retry after a failed curl_easy_init does not
    // initialise libcurl a second time.
    if (!m_globalInit) {
        if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
            ZRLOG(CUrlTool, "CUrlTool", ERROR) << "curl_global_init failed";
            return false;
        }
        m_globalInit = true;
    }
    m_curl = curl_easy_init();
    if (m_curl == nullptr)
        ZRLOG(CUrlTool, "CUrlTool", ERROR) << "curl_easy_init failed";
    return m_curl != nullptr;
}

// Returns the full byte count for other header lines too, because libcurl aborts the transfer on a
// different number.
std::size_t CUrlTool::GetContentLength(void* data, std::size_t size, std::size_t count, void* length)
{
    // The header line is not terminated: scan a copy.
    const std::string line(static_cast<const char*>(data), size * count);
    long value = 0;
    if (std::sscanf(line.c_str(), "Content-Length: %ld\n", &value) == 1 && length != nullptr)
        *static_cast<long*>(length) = value;
    return size * count;
}

// libcurl passes a size of 1, so the item count from fwrite equals the bytes written; a short
// count makes libcurl stop with a write error.
std::size_t CUrlTool::WirteFile(void* data, std::size_t size, std::size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

int CUrlTool::FileDownload(const std::string& user, const std::string& password, const std::string& url,
                           const std::string& localPath, long connectTimeout, long)
{
    if (m_curl == nullptr) {
        ZRLOG(CUrlTool, "CUrlTool", ERROR) << "download of " << url << " before Init";
        return -1;
    }
    CURL* curl = static_cast<CURL*>(m_curl);

    // Stays 0 when there is no local file yet. With 4096 bytes present the server is asked to
    // start at 4096, and append mode puts the new data right behind them.
    curl_off_t offset = 0;
    struct stat st{};
    if (stat(localPath.c_str(), &st) == 0)
        offset = static_cast<curl_off_t>(st.st_size);

    FILE* file = std::fopen(localPath.c_str(), "ab+");
    if (file == nullptr) {
        // Saved at once, since perror and the logging may change errno.
        const int err = errno;
        std::perror(nullptr);
        ZRLOG(CUrlTool, "CUrlTool", ERROR) << "cannot open " << localPath << ": " << std::strerror(err);
        // Nothing was transferred: not the success code.
        return CURLE_WRITE_ERROR;
    }

    long contentLength = 0;
    const std::string credentials = user + ":" + password;
    curl_easy_setopt(curl, CURLOPT_USERPWD, credentials.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CUrlTool::GetContentLength);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &contentLength);
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, offset);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CUrlTool::WirteFile);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    // Time-outs without signals: the caller may be any thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

    const CURLcode result = curl_easy_perform(curl);
    // Stays 0 when no reply arrived, which leads to the -1 below.
    long response = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    std::fclose(file);
    // The options point at locals of this call.
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);

    // A libcurl error is passed on even with this reply, so callers must compare with 0.
    if (response == 226)
        return result;
    ZRLOG(CUrlTool, "CUrlTool", ERROR) << "download of " << url << " not completed: reply " << response << ", "
                                       << curl_easy_strerror(result);
    return -1;
}
