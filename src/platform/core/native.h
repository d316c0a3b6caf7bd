// Native services done as our own overlays and records: alerts, the
// activity indicator, mail and SMS drafts, web and store pages, exit.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/display.h"

namespace rt {

class Runtime;

struct AlertInfo {
  int id = 0;
  std::string title, message;
  std::vector<std::string> buttons;
};

struct MailDraft {
  std::vector<std::string> to;
  std::string subject, body;
  bool isBodyHtml = false;
};

struct SmsDraft {
  std::vector<std::string> to;
  std::string body;
};

class Native {
 public:
  explicit Native(Runtime& rt) : rt_(rt) {}
  // Listener gets the 1-based index of the pressed button (0 when cancelled).
  // The back key over an alert presses its last button (OK, or No).
  int showAlert(const std::string& title, const std::string& message,
                const std::vector<std::string>& buttons, std::function<void(int)> listener);
  void cancelAlert(int id);  // closes without calling the listener
  // Presses button n (1-based) of the topmost open alert; false if none.
  bool pressAlert(int n);
  std::vector<AlertInfo> openAlerts() const;

  void setActivityIndicator(bool on);
  bool activityIndicator() const { return indicator_ != nullptr; }

  // Drafts are recorded and handed to urlOpener as mailto:/sms: addresses.
  void showMail(const MailDraft& m);
  void showSms(const SmsDraft& s);
  // Recorded; only web, mail, SMS and store addresses reach urlOpener.
  void openURL(const std::string& url);
  const std::vector<MailDraft>& mails() const { return mails_; }
  const std::vector<SmsDraft>& smses() const { return smses_; }
  const std::vector<std::string>& urls() const { return urls_; }

  void requestExit();
  bool exitRequested() const { return exit_; }

  // Where the window backend sends mailto:/sms:/http addresses.
  std::function<void(const std::string&)> urlOpener;

  // Runs on the loop when no program opened an address (a desktop without
  // a browser or mail program): the address as tried and why.
  std::function<void(const std::string& url, const std::string& why)> openFailed;
  // What an opener calls, from any thread, when `url` could not be opened;
  // the report reaches openFailed on the loop's next frame.
  std::function<void(const std::string& why)> failureReporter(const std::string& url);
  // Runs the reports that arrived (the loop does it each frame).
  void deliverOpenFailures();
  // The address of a tried url as a player knows it: the recipients of a
  // mailto:/sms: address ("" for none), else the url itself.
  static std::string shownAddress(const std::string& url);

 private:
  struct Failures {
    std::mutex m;
    std::vector<std::pair<std::string, std::string>> reports;  // url, why
  };
  struct OpenAlert {
    AlertInfo info;
    std::function<void(int)> listener;
    GroupPtr view;
    uint64_t entry = 0;  // its entry on the overlay stack
  };
  void closeAlert(int id, int button, bool callListener);
  void addAlertButtons(Group& view, int id, const std::vector<std::string>& labels, float by);
  Runtime& rt_;
  std::vector<OpenAlert> alerts_;
  int nextId_ = 1;
  GroupPtr indicator_;
  std::vector<MailDraft> mails_;
  std::vector<SmsDraft> smses_;
  std::vector<std::string> urls_;
  bool exit_ = false;
  std::shared_ptr<Failures> failures_ = std::make_shared<Failures>();
  int pollId_ = 0;
};

// Opens an address with the desktop's opener (xdg-open) in the background;
// `failed` runs, on a worker thread, when there is no opener or it reports
// that nothing opens the address.
void openWithDesktop(const std::string& url, std::function<void(const std::string& why)> failed);

}  // namespace rt
