/*
 * Plays a phone store on the desktop: a request becomes an outcome, the outcome a transaction
 * event, and the event goes to the listener that init() was given. purchase() takes a scripted
 * outcome or opens the sheet, and both ways meet in answer(). An approved purchase is entered in
 * the ledger and written to disk before its event is sent; consumePurchase(), finishTransaction()
 * and takeBack() strike entries out again. init() has to come first, since it sets the store name
 * and the listener and replaces the ledger in memory with the one on file.
 */
#include "platform/standins/store_service.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/core/button.h"
#include "platform/core/runtime.h"
#include "platform/core/storage.h"

namespace rt {

Store::~Store() = default;

// ------------------------------------------------------------- the ledger

namespace {

constexpr size_t kMaxLedgerText = 200;

// Appends the list under `key` to `out`. A missing key counts as an empty list; any bad entry
// fails the whole list, with entries before it already in `out`, so the caller must drop its
// ledger on false.
bool readEntries(const nlohmann::json& o, const char* key, std::vector<StoreLedger::Entry>& out,
                 std::string& error) {
  auto it = o.find(key);
  if (it == o.end()) return true;
  if (!it->is_array()) {
    error = std::string(key) + " is not a list";
    return false;
  }
  if (it->size() > StoreLedger::kMaxEntries) {
    error = std::string(key) + " holds more than " + std::to_string(StoreLedger::kMaxEntries) + " entries";
    return false;
  }
  for (const auto& e : *it) {
    // Points into the parsed document, so nothing is copied until the entry has passed both
    // checks. Null stands for a missing, non-text, empty or overlong field alike.
    auto text = [&](const char* field) -> const std::string* {
      if (!e.is_object()) return nullptr;
      auto f = e.find(field);
      if (f == e.end() || !f->is_string()) return nullptr;
      const std::string& s = f->get_ref<const std::string&>();
      return s.empty() || s.size() > kMaxLedgerText ? nullptr : &s;
    };
    const std::string* product = text("product");
    const std::string* id = text("id");
    if (!product || !id) {
      error = std::string(key) + " holds an entry that is no purchase";
      return false;
    }
    out.push_back({*product, *id});
  }
  return true;
}

// New purchases are appended at the back, so the oldest are cut from the front: of 1003 entries
// the first three go.
void keepNewest(std::vector<StoreLedger::Entry>& list) {
  if (list.size() > StoreLedger::kMaxEntries)
    list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(StoreLedger::kMaxEntries));
}

}  // namespace

std::optional<StoreLedger> readStoreLedger(const std::string& text, std::string* error) {
  std::string why;
  auto fail = [&](std::string w) -> std::optional<StoreLedger> {
    if (error) *error = std::move(w);
    return std::nullopt;
  };
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return fail("empty file");
  const nlohmann::json v = parseJson(text, &why);
  if (v.is_discarded()) return fail(why);
  if (!v.is_object()) return fail("not an object");
  StoreLedger l;
  // Stops at the first list that fails, so `why` names that one. The half-filled ledger is thrown
  // away with it.
  if (!readEntries(v, "unfinished", l.unfinished, why) || !readEntries(v, "bought", l.bought, why))
    return fail(why);
  return l;
}

nlohmann::json storeLedgerJson(const StoreLedger& ledger) {
  auto list = [](const std::vector<StoreLedger::Entry>& es) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : es) a.push_back({{"product", e.product}, {"id", e.id}});
    return a;
  };
  return {{"unfinished", list(ledger.unfinished)}, {"bought", list(ledger.bought)}};
}

// Starts from an empty ledger, so a missing or unreadable file leaves both lists empty. An
// unreadable one is moved aside because the next writeLedger() would otherwise write over it.
void Store::loadLedger() {
  ledger_ = StoreLedger();
  const std::string path = rt_.storage().documentPath(StoreLedger::kFile);
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // none yet
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  if (in.bad()) {
    why = "read error";
  } else if (auto l = readStoreLedger(text, &why)) {
    ledger_ = std::move(*l);
    return;
  }
  const std::string aside = setAsideFile(path);
  rt_.log().line(std::string("desktop store: ") + StoreLedger::kFile + " is unreadable (" + why + "); " +
                 (aside.empty() ? "it could not be set aside" : "set aside as " + aside) +
                 "; no purchase is delivered again");
}

// Written at once, outside the game's saves: the store is not the game.
void Store::writeLedger() {
  // Both lists are trimmed before writing because readStoreLedger() refuses a file with a longer
  // one. A failed write is logged and nothing more: the lists in memory stay, and the next write
  // puts them out whole.
  keepNewest(ledger_.unfinished);
  keepNewest(ledger_.bought);
  std::string error;
  if (!writeFileAtomic(rt_.storage().documentPath(StoreLedger::kFile), storeLedgerJson(ledger_).dump(),
                       &error))
    rt_.log().line(std::string("desktop store: ") + StoreLedger::kFile + " could not be written: " + error);
}

// Decides whether an approved purchase skips the `unfinished` list. On "google" a product missing
// from `consumables` gives true, so init() will not deliver it again; a consumable there, or any
// product on another store, gives false.
bool Store::doneWhenDelivered(const std::string& productId) const {
  return storeName_ == "google" && !consumables.count(productId);
}

// The name, the listener and the ledger are set before the loop: injectTransaction() without a
// delay passes on the listener it finds at that moment.
void Store::init(const std::string& storeName, ServiceListener transactionListener) {
  record("init", {{"store", storeName}});
  storeName_ = storeName;
  started_ = true;
  listener_ = std::move(transactionListener);
  loadLedger();
  // What an earlier run was given and never said it finished comes again.
  for (const auto& e : ledger_.unfinished) {
    // The old transaction id is kept both here and in the event, so a purchase delivered twice can
    // be recognised as the same one. With two open entries for one product, the later id stays in
    // `owned_`.
    owned_[e.product] = e.id;
    injectTransaction("purchased", e.product, {{"identifier", e.id}});
  }
}

// The pointer leads into `catalogue` and holds until that vector is changed.
const StoreProduct* Store::product(const std::string& id) const {
  auto it = std::find_if(catalogue.begin(), catalogue.end(),
                         [&](const StoreProduct& p) { return p.productIdentifier == id; });
  return it == catalogue.end() ? nullptr : &*it;
}

// The `canLoad` test comes first, so its error is sent even with `answersProductList` off, and
// without waiting for `productListDelayMs`.
void Store::loadProducts(const std::vector<std::string>& ids, ServiceListener l) {
  record("loadProducts", ids);
  ServiceEvent e;
  e.name = "productList";
  if (!canLoad) {
    e.isError = true;
    e.errorMessage = "Products could not be loaded.";
    deliver(std::move(l), std::move(e));
    return;
  }
  if (!answersProductList) return;
  nlohmann::json products = nlohmann::json::array(), invalid = nlohmann::json::array();
  // In the catalogue's order, so a test can hand the list out of order.
  for (const auto& p : catalogue)
    if (std::find(ids.begin(), ids.end(), p.productIdentifier) != ids.end())
      products.push_back({{"productIdentifier", p.productIdentifier},
                          {"title", p.title},
                          {"description", p.description},
                          {"localizedPrice", p.localizedPrice},
                          {"price", p.price}});
  // An unknown id asked for twice is listed twice here, while a catalogue entry asked for twice
  // appears once above.
  for (const auto& id : ids)
    if (!product(id)) invalid.push_back(id);
  e.data = {{"products", products}, {"invalidProducts", invalid}};
  if (productListDelayMs <= 0) {
    deliver(std::move(l), std::move(e));
    return;
  }
  // The answer was put together when it was asked for; a catalogue changed during the delay does
  // not alter it.
  rt_.after(productListDelayMs, [l = std::move(l), e = std::move(e)] {
    if (l) l(e);
  });
}

// Outcomes queue up: two set for one product answer its next two purchases in the order they were
// set. A negative delay counts as 0.
void Store::scriptOutcome(const std::string& productId, Outcome o, int64_t afterMs) {
  scripted_.push_back({productId, o, std::max<int64_t>(0, afterMs)});
}

void Store::purchase(const std::string& productId) {
  record("purchase", {{"productIdentifier", productId}});
  auto it = std::find_if(scripted_.begin(), scripted_.end(),
                         [&](const Scripted& s) { return s.productId == productId; });
  if (it != scripted_.end()) {
    // Copied first, as erasing the entry ends the iterator. It is gone before answer() runs, so
    // one line answers one purchase.
    Scripted s = *it;
    scripted_.erase(it);
    answer(productId, s.outcome, s.afterMs);
    return;
  }
  if (showsSheet) openSheet(productId);
}

// Joins a stamp, taken from the clock in microseconds on first use, with a running number. With
// the stamp 500 the ids are T-500-1, then T-500-2; the stamp keeps a later run, which counts from
// 1 again, from reusing them.
std::string Store::newTransactionId() {
  if (runStamp_.empty()) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    runStamp_ = std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  }
  return "T-" + runStamp_ + "-" + std::to_string(nextTransaction_++);
}

// Turns an outcome into its event. For an approval the ownership and the ledger change at once,
// and `afterMs` holds back the event alone. None sends nothing, so the purchase stays unanswered.
void Store::answer(const std::string& productId, Outcome o, int64_t afterMs) {
  switch (o) {
    case Outcome::Approve: {
      const std::string id = newTransactionId();
      owned_[productId] = id;
      // On the store's books before the game hears of it.
      ledger_.bought.push_back({productId, id});
      // An entry put here is delivered again by init() in a later run until it is consumed or
      // finished, which also covers a run that ends before the event arrives.
      if (!doneWhenDelivered(productId)) ledger_.unfinished.push_back({productId, id});
      writeLedger();
      injectTransaction("purchased", productId, {{"identifier", id}}, afterMs);
      break;
    }
    case Outcome::Cancel:
      injectTransaction("cancelled", productId, nullptr, afterMs);
      break;
    case Outcome::Fail:
      injectTransaction("failed", productId,
                        {{"errorType", "paymentFailed"},
                         {"errorString", "The payment could not be completed."}},
                        afterMs);
      break;
    case Outcome::None:
      break;
  }
}

// Closes the oldest open purchase of the product and leaves `bought` alone, so takeBack() can
// still name a consumed purchase. The "consumed" event is sent even when nothing was open, and
// goes to the store's listener if `l` is empty.
void Store::consumePurchase(const std::string& productId, ServiceListener l) {
  record("consumePurchase", {{"productIdentifier", productId}});
  owned_.erase(productId);  // a consumed product is not restored
  auto open = std::find_if(ledger_.unfinished.begin(), ledger_.unfinished.end(),
                           [&](const StoreLedger::Entry& e) { return e.product == productId; });
  if (open != ledger_.unfinished.end()) {
    ledger_.unfinished.erase(open);
    writeLedger();
  }
  ServiceEvent e;
  e.name = "storeTransaction";
  e.data = {{"transaction", {{"state", "consumed"}, {"productIdentifier", productId}}}};
  deliver(l ? std::move(l) : listener_, std::move(e));
}

// Matches by transaction id and not by product, so two open purchases of one product are finished
// separately. A transaction without a text identifier is recorded and otherwise ignored; an
// unknown id causes no write.
void Store::finishTransaction(const nlohmann::json& transaction) {
  record("finishTransaction", transaction);
  const auto id = transaction.is_object() ? transaction.find("identifier") : transaction.end();
  if (!transaction.is_object() || id == transaction.end() || !id->is_string()) return;
  const size_t before = ledger_.unfinished.size();
  std::erase_if(ledger_.unfinished, [&](const StoreLedger::Entry& e) { return e.id == *id; });
  if (ledger_.unfinished.size() != before) writeLedger();
}

void Store::restore() {
  record("restore");
  for (const auto& [productId, id] : owned_) {
    // On "apple" the owned id travels as originalIdentifier, and injectTransaction() adds a fresh
    // identifier beside it. Elsewhere the owned id is itself the identifier.
    if (storeName_ == "apple")
      injectTransaction("restored", productId, {{"originalIdentifier", id}});
    else
      injectTransaction("purchased", productId, {{"identifier", id}});
  }
}

// Enters nothing in the ledger, so this ownership is not saved, and takeBack() finds it through
// its second branch.
void Store::addOwned(const std::string& productId) { owned_[productId] = newTransactionId(); }

void Store::injectTransaction(const std::string& state, const std::string& productId,
                              nlohmann::json extra, int64_t afterMs) {
  nlohmann::json t = {{"state", state}, {"productIdentifier", productId}};
  // Fields in `extra` replace those of the same name. The identifier is tested after this merge,
  // so an id handed in is kept and a new one is made just when none came.
  if (extra.is_object())
    for (auto& [k, v] : extra.items()) t[k] = v;
  if (!t.contains("identifier")) t["identifier"] = newTransactionId();
  ServiceEvent e;
  e.name = "storeTransaction";
  e.data = {{"transaction", std::move(t)}};
  e.isError = state == "failed";
  if (afterMs <= 0) {
    deliver(listener_, std::move(e));
    return;
  }
  // Unlike the undelayed path, this reads `listener_` when the timer fires, so a listener set
  // during the delay gets the event.
  rt_.after(afterMs, [this, e = std::move(e)] {
    if (listener_) listener_(e);
  });
}

void Store::takeBack(const std::string& state, const std::string& productId, int64_t afterMs) {
  nlohmann::json extra = nullptr;
  auto& bought = ledger_.bought;
  // Searches from the back for the newest approval. With T-5-1 and T-5-2 bought, the first
  // take-back reports T-5-2 and the next T-5-1.
  auto last = std::find_if(bought.rbegin(), bought.rend(),
                           [&](const StoreLedger::Entry& e) { return e.product == productId; });
  if (last != bought.rend()) {
    extra = {{"identifier", last->id}};
    // Ownership ends only if it rests on this very purchase; one entered later under another id
    // stays.
    if (auto o = owned_.find(productId); o != owned_.end() && o->second == last->id) owned_.erase(o);
    // A reverse iterator's base() lies one element further on, hence the step: for the last of
    // three entries, last.base() is the end and the next one's base() is index 2, the entry meant.
    bought.erase(std::next(last).base());
    writeLedger();
  } else if (auto it = owned_.find(productId); it != owned_.end()) {
    extra = {{"identifier", it->second}};
    owned_.erase(it);
  }
  injectTransaction(state, productId, std::move(extra), afterMs);
}

// ------------------------------------------------------- the purchase sheet

namespace {

const Color kCover = {0, 0, 0, 0.55f};
const Color kPanel = {0.96f, 0.96f, 0.96f, 1};
const Color kInk = {0.05f, 0.05f, 0.1f, 1};
const Color kBuy = {0.15f, 0.55f, 0.25f, 1};
const Color kCancel = {0.85f, 0.87f, 0.92f, 1};

// Gives two decimals and no currency, so 1.5 becomes "1.50".
std::string plainPrice(double price) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", price);
  return buf;
}

}  // namespace

void Store::openSheet(const std::string& productId) {
  closeSheet();  // one request at a time: a newer one replaces an unanswered sheet
  Stage& st = rt_.stage();
  const float sw = st.contentWidth(), sh = st.contentHeight();
  const float cx = sw / 2, cy = sh / 2, w = 300, h = 170;
  sheet_ = newGroup(&st.overlays());
  sheet_->name = "purchase sheet";
  sheetProduct_ = productId;
  // At least 600 by 400, so content of 480 by 320 still gets a cover larger than itself.
  auto cover = newRect(sheet_.get(), cx, cy, std::max(sw, 600.f), std::max(sh, 400.f));
  cover->fill = kCover;
  cover->isHitTestable = true;
  cover->setTouchListener([](TouchEvent&) { return true; });
  auto panel = newRect(sheet_.get(), cx, cy, w, h);
  panel->fill = kPanel;
  panel->stroke = Color{0.4f, 0.4f, 0.45f, 1};
  panel->strokeWidth = 1;

  // A product missing from the catalogue can still be bought: its id serves as the title and the
  // price reads "price unknown".
  const StoreProduct* p = product(productId);
  std::string title = p && !p->title.empty() ? p->title : productId;
  std::string price = !p                          ? "price unknown"
                      : !p->localizedPrice.empty() ? p->localizedPrice
                                                   : plainPrice(p->price);
  auto head = newText(sheet_.get(), "Confirm your purchase", cx, cy - h / 2 + 20, "", 15);
  head->color = kInk;
  head->align = TextAlign::Center;
  auto name = newText(sheet_.get(), title, cx, cy - 25, "", 14);
  name->color = kInk;
  name->align = TextAlign::Center;
  name->setWrapBox(w - 30, 0);
  name->name = "purchase sheet title";
  auto cost = newText(sheet_.get(), price, cx, cy + 2, "", 16);
  cost->color = kBuy;
  cost->align = TextAlign::Center;
  cost->name = "purchase sheet price";
  auto note = newText(sheet_.get(), "Desktop store: no money is charged.", cx, cy + 26, "", 10);
  note->color = Color{0.35f, 0.35f, 0.4f, 1};
  note->align = TextAlign::Center;

  // The coloured rectangle is the visible face; the button on top has its own faces made
  // transparent and brings the label and the tap. Centres at 70 either side and a width of 120
  // leave a gap of 20 between the two.
  auto button = [&](const std::string& label, float x, Color face, Color ink, bool buy) {
    auto back = newRect(sheet_.get(), x, cy + h / 2 - 28, 120, 34);
    back->fill = face;
    ButtonLook look;
    look.width = 120;
    look.height = 34;
    look.label = label;
    look.fontSize = 14;
    look.labelColor = ink;
    look.labelOverColor = kInk;
    auto b = newButton(sheet_.get(), look, x, cy + h / 2 - 28, [this, buy](Button&) {
      answerSheet(buy);
    });
    b->upFace()->alpha = 0;
    b->overFace()->alpha = 0;
    b->name = buy ? "purchase sheet buy" : "purchase sheet cancel";
  };
  button("Cancel", cx - 70, kCancel, Color{0.1f, 0.35f, 0.85f, 1}, false);
  button("Buy", cx + 70, kBuy, Color{1, 1, 1, 1}, true);
  sheet_->toFront();
  // Over whatever asked for it; the back key cancels, as its Cancel does.
  sheetEntry_ = st.overlayStack().push(
      {.name = "purchase sheet", .back = [this] { answerSheet(false); }, .view = sheet_});
}

// Takes the sheet down without answering the purchase; answerSheet() does that. Does nothing when
// no sheet is up, so openSheet() can call it freely.
void Store::closeSheet() {
  if (!sheet_) return;
  rt_.stage().overlayStack().pop(sheetEntry_);
  sheetEntry_ = 0;
  // The sheet may close from its own button: keep it alive until that returns.
  rt_.post([keep = sheet_] {});
  sheet_->removeSelf();
  sheet_.reset();
  sheetProduct_.clear();
}

bool Store::answerSheet(bool buy) {
  if (!sheet_) return false;
  // Copied because closeSheet() clears `sheetProduct_`. The sheet is closed before the answer goes
  // out, so a purchase made in reply can open its own.
  const std::string productId = sheetProduct_;
  record("sheet", {{"productIdentifier", productId}, {"buy", buy}});
  closeSheet();
  answer(productId, buy ? Outcome::Approve : Outcome::Cancel, 0);
  return true;
}

}  // namespace rt
