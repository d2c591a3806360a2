#pragma once
// Asynchronous read of a shipped text file (the engine's "web request" facility). Get starts the read; it
// completes at the start of a later frame, never during the call, so callers always see it pending first.
// Success: IsSuccess, ResponseCode 200, Text. Failure: ResponseCode 404 and the error "HTTP/1.1 404 Not Found"
// for a missing file, 403 "HTTP/1.1 403 Forbidden" for an unreadable one, 0 "Cannot connect to destination
// host" for an unsupported address. Paths may be absolute, "file://" URLs, or relative to the assets folder.
// Main thread only.

#include <memory>
#include <string>

namespace Kiln {

class WebRequest {
 public:
  // Starts a GET of url; the result arrives on a later frame.
  static std::shared_ptr<WebRequest> Get(std::string url);

  // The address as given.
  const std::string& Url() const { return url; }
  // True once the request has completed (success or failure).
  bool IsDone() const { return done; }
  // True when done and the file was read.
  bool IsSuccess() const { return done && responseCode == 200; }
  // HTTP-style response code (0 until done).
  long ResponseCode() const { return responseCode; }
  // The error text of a failed request ("" otherwise).
  const std::string& Error() const { return error; }
  // The file's text (UTF-8, as stored) when successful.
  const std::string& Text() const { return text; }
  // Stops a pending request; it completes as failed with the error "Request aborted".
  void Abort();

  // Completes every request started before this frame (the App calls this at the start of a frame).
  static void CompletePending();
  // Drops pending requests (tests and shutdown).
  static void ResetStatic();
  // While set, pending requests stay pending, as reads that never finish would. Tests only; ResetStatic clears it.
  static void HoldPendingForTests(bool hold);

  explicit WebRequest(std::string address) : url(std::move(address)) {}

 private:
  void Complete();
  std::string url;
  bool done = false;
  long responseCode = 0;
  std::string error;
  std::string text;
  long long startedFrame = 0;
};

}  // namespace Kiln
