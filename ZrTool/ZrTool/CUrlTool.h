#pragma once
// Downloads one file from an FTP server with user name and password,
// continuing a partial download where it stopped.
#include <cstddef>
#include <string>

class CUrlTool {
public:
    CUrlTool() = default;
    ~CUrlTool();
    CUrlTool(const CUrlTool&) = delete;
    CUrlTool& operator=(const CUrlTool&) = delete;

    // Initialises libcurl and makes the transfer handle; false on failure.
    bool Init();
    // Downloads url into localPath, appending to what the file holds and
    // asking the server to start at that size. Returns the libcurl result
    // (0 for success) when the server ended the transfer with reply 226,
    // -1 otherwise; the bytes received stay in the file. The last argument
    // is not used.
    int FileDownload(const std::string& user, const std::string& password, const std::string& url,
                     const std::string& localPath, long connectTimeout, long);

    // Header callback: stores the number of a "Content-Length: <n>" line
    // into the long that length points to.
    static std::size_t GetContentLength(void* data, std::size_t size, std::size_t count, void* length);
    // Write callback: appends the bytes to the FILE* given as file.
    static std::size_t WirteFile(void* data, std::size_t size, std::size_t count, void* file);

private:
    void* m_curl = nullptr;
    bool m_globalInit = false;
};
