#include "Engine/WebRequest.h"

#include <cstdio>

#include <filesystem>
#include <system_error>
#include <vector>

#include "Engine/Application.h"
#include "Engine/Time.h"
#include "Engine/StaticReset.h"

namespace Kiln {
namespace {

std::vector<std::shared_ptr<WebRequest>>& Pending() {
  static std::vector<std::shared_ptr<WebRequest>> pending;
  return pending;
}

bool holdPending = false;

}  // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  auto request = std::make_shared<WebRequest>(std::move(url));
  request->startedFrame = Time::FrameCount();
  Pending().push_back(request);
  return request;
}

void WebRequest::Abort() {
  if (done) return;
  done = true;
  responseCode = 0;
  error = "Request aborted";
  std::erase_if(Pending(), [this](const std::shared_ptr<WebRequest>& r) { return r.get() == this; });
}

void WebRequest::Complete() {
  // Set first so that each early return below still leaves the request finished.
  done = true;
  std::string path = url;
  if (path.rfind("file://", 0) == 0) {
    path = path.substr(7);
  } else if (path.find("://") != std::string::npos) {
    responseCode = 0;
    error = "Cannot connect to destination host";
    return;
  }
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(Application::AssetsPath()) / p;
  std::error_code ec;
  // With the error_code overload a failed lookup does not throw; it ends as 404, as does a
  // directory.
  if (!std::filesystem::is_regular_file(p, ec)) {
    responseCode = 404;
    error = "HTTP/1.1 404 Not Found";
    return;
  }
  std::FILE* file = std::fopen(p.c_str(), "rb");
  if (file == nullptr) {
    responseCode = 403;
    error = "HTTP/1.1 403 Forbidden";
    return;
  }
  std::string content;
  char chunk[16384];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
  // A read that breaks off part-way (an I/O error, a file cut short under us) must not pass for the whole text.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    responseCode = 500;
    error = "HTTP/1.1 500 Internal Server Error";
    return;
  }
  text = std::move(content);
  responseCode = 200;
}

void WebRequest::CompletePending() {
  auto& pending = Pending();
  if (pending.empty() || holdPending) return;
  int64_t frame = Time::FrameCount();
  std::vector<std::shared_ptr<WebRequest>> due;
  std::erase_if(pending, [&](const std::shared_ptr<WebRequest>& r) {
    if (r->startedFrame >= frame) return false;
    due.push_back(r);
    return true;
  });
  for (auto& r : due) r->Complete();
}

void WebRequest::ResetStatic() {
  Pending().clear();
  holdPending = false;
}

void WebRequest::HoldPendingForTests(bool hold) { holdPending = hold; }

KILN_STATIC_RESET("WebRequest", ResetScope::Engine, &WebRequest::ResetStatic, [] { return ResetStateText(Pending().size(), holdPending); }, 8)

}  // namespace Kiln
