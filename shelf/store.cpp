// The index's tables: containers (what was read, and its stamp), sets (one
// per data set found), doc_store (one row per article or chapter, its id the
// set's id times 65536 plus its place, the text kept compressed) and docs,
// the FTS5 index over it (external content: the text is held once,
// compressed, and unpacked only for the snippets of the hits shown).
#include "shelf/store.h"

#include <sqlite3.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

namespace shelf {

namespace {

// Kept in the file's user_version. A change to the tables needs a new number, because IF NOT
// EXISTS leaves tables of the old layout as they are.
constexpr int kSchema = 2;
// The query in Search divides by the same number, written out as 65536; the two must change
// together.
constexpr int64_t kDocsPerSet = int64_t{1} << 16;

// Run at each opening, so all of it must bear repeating. The docs index reads its text through the
// doc_text view, which calls shelf_unpack, so a connection without that function cannot make
// snippets or forget rows. The column order of docs matters too: the weights in Search go by it.
const char* const kTables =
    "CREATE TABLE IF NOT EXISTS containers(path TEXT PRIMARY KEY, source TEXT NOT NULL, stamp TEXT NOT NULL,"
    " hash TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sets(id INTEGER PRIMARY KEY, container TEXT NOT NULL, kind TEXT NOT NULL,"
    " location TEXT NOT NULL, title TEXT NOT NULL, entries INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS sets_container ON sets(container);"
    "CREATE TABLE IF NOT EXISTS doc_store(id INTEGER PRIMARY KEY, title TEXT NOT NULL, body BLOB NOT NULL,"
    " entry TEXT NOT NULL);"
    "CREATE VIEW IF NOT EXISTS doc_text AS SELECT id, title, shelf_unpack(body) AS body, entry FROM doc_store;"
    "CREATE VIRTUAL TABLE IF NOT EXISTS docs USING fts5(title, body, entry UNINDEXED, content='doc_text',"
    " content_rowid='id', tokenize='unicode61 remove_diacritics 2');";

// A body as stored: its length (4 bytes, little-endian), then zlib's stream.
std::string Pack(const std::string& text) {
  // compressBound is the worst case for this length, so the output has room even for text that
  // does not shrink. The string is cut to the real size afterwards.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(4 + size, '\0');
  const uint32_t n = static_cast<uint32_t>(text.size());
  // A text of 300 bytes, 0x012C, is stored as 2C 01 00 00. Because of these four bytes even an
  // empty text packs to something, which lets Replace take an empty result as failure.
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i));
  if (compress2(reinterpret_cast<Bytef*>(&out[4]), &size, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), 6) != Z_OK)
    return {};
  out.resize(4 + size);
  return out;
}

// The SQL side of Pack, called by the doc_text view for each body read. A null or too short value
// gives empty text; damaged data makes the query that asked for it fail.
void Unpack(sqlite3_context* context, int, sqlite3_value** args) {
  const auto* data = static_cast<const unsigned char*>(sqlite3_value_blob(args[0]));
  const int bytes = sqlite3_value_bytes(args[0]);
  if (!data || bytes < 4) return sqlite3_result_text(context, "", 0, SQLITE_STATIC);
  // Each byte is widened before it is shifted, so the top one cannot run into the sign bit of an
  // int.
  uLongf size = uLongf{data[0]} | uLongf{data[1]} << 8 | uLongf{data[2]} << 16 | uLongf{data[3]} << 24;
  // No article or chapter comes near this: a damaged cache, not a reason to allocate.
  if (size > (uLongf{64} << 20)) return sqlite3_result_error(context, "a damaged entry", -1);
  std::string text(size, '\0');
  // The stated length is also the size of the buffer: a stream that unpacks to more fails here
  // instead of writing past the end. On success size holds the real length.
  if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size, data + 4, static_cast<uLong>(bytes - 4)) != Z_OK)
    return sqlite3_result_error(context, "a damaged entry", -1);
  // SQLite has to copy the text, since the string ends with this function.
  sqlite3_result_text(context, text.data(), static_cast<int>(size), SQLITE_TRANSIENT);
}

// One prepared statement, finalised however the scope ends.
class Statement {
 public:
  // SQL that cannot be prepared leaves st_ null. Nothing is thrown: ok() tells, and Step and Run
  // then report failure.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return st_ != nullptr; }
  // Parameters count from 1, while the columns of Text and Int count from 0. The bytes are copied,
  // so a temporary may be bound.
  Statement& Bind(int i, const std::string& text) {
    sqlite3_bind_text(st_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int i, const std::string& bytes) {
    sqlite3_bind_blob(st_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, int64_t value) {
    sqlite3_bind_int64(st_, i, value);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return st_ ? sqlite3_step(st_) : SQLITE_MISUSE; }
  // Resets at once, so the statement can be bound and run again in a loop and holds no lock
  // between runs. The bindings stay until they are replaced.
  bool Run() {
    const int rc = Step();
    sqlite3_reset(st_);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }
  void Reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  // NULL reads as an empty string. The text is fetched before its length, because the fetch may
  // convert the value and change its size.
  std::string Text(int i) const {
    const unsigned char* t = sqlite3_column_text(st_, i);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st_, i))) : "";
  }
  int64_t Int(int i) const { return sqlite3_column_int64(st_, i); }

 private:
  sqlite3_stmt* st_ = nullptr;
};

bool Usable(sqlite3* db) {
  // A file that is not a database, or one of another layout, is a cache
  // to make again.
  Statement version(db, "PRAGMA user_version");
  // Preparing can succeed on a file that is no database; it is the first read that finds out.
  if (!version.ok() || version.Step() != SQLITE_ROW) return false;
  const int64_t v = version.Int(0);
  // A new, empty database has version 0, as has one whose setup was broken off before its last
  // step.
  return v == 0 || v == kSchema;
}

sqlite3* OpenDb(const std::string& path, std::string& why) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
      SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails. It carries the message and must still
    // be closed.
    why = path + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 10000);
  // Registered on every connection before the tables are touched, since the function lives in the
  // connection and not in the file.
  sqlite3_create_function(db, "shelf_unpack", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Unpack, nullptr, nullptr);
  return db;
}

// Bytes from 0x80 up count as word bytes, so a UTF-8 character is not cut in the middle. Setting
// 0x20 folds capitals: A, 0x41, becomes 0x61.
bool IsWordByte(unsigned char c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

}  // namespace

// Turns free text into an FTS5 query in which all terms must match. For brick "red wall" cod* it
// gives "brick" "red wall" "cod"*. The quotes make words such as OR or NEAR plain search words,
// and since terms hold nothing but word bytes and spaces, no input can break the syntax. Text
// without a word gives an empty query.
std::string MatchQuery(const std::string& words) {
  std::string query;
  auto add = [&query](const std::string& term, bool prefix) {
    if (term.empty()) return;
    if (!query.empty()) query += ' ';
    query += '"' + term + '"';
    if (prefix) query += '*';
  };
  size_t i = 0;
  while (i < words.size()) {
    const unsigned char c = static_cast<unsigned char>(words[i]);
    if (c == '"') {
      // A phrase: its words, whatever lies between them.
      const size_t end = words.find('"', i + 1);
      const std::string inside = words.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      std::string phrase, word;
      // Goes one step past the end, so that the last word is added as well.
      for (size_t k = 0; k <= inside.size(); ++k) {
        if (k < inside.size() && IsWordByte(static_cast<unsigned char>(inside[k]))) {
          word += inside[k];
        } else if (!word.empty()) {
          phrase += (phrase.empty() ? "" : " ") + word;
          word.clear();
        }
      }
      i = end == std::string::npos ? words.size() : end + 1;
      const bool prefix = i < words.size() && words[i] == '*';
      add(phrase, prefix);
      continue;
    }
    if (!IsWordByte(c)) {
      ++i;
      continue;
    }
    std::string word;
    while (i < words.size() && IsWordByte(static_cast<unsigned char>(words[i]))) word += words[i++];
    add(word, i < words.size() && words[i] == '*');
  }
  return query;
}

std::unique_ptr<Store> Store::Open(const std::string& path, const std::string& journal, std::string& why) {
  sqlite3* db = OpenDb(path, why);
  if (!db) return nullptr;
  if (!Usable(db)) {
    sqlite3_close(db);
    // The side files belong to the database being thrown away; left behind, SQLite could try to
    // apply them to the new one.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((path + suffix).c_str());
    db = OpenDb(path, why);
    if (!db) return nullptr;
  }
  // From here the Store owns the connection, so the failure return below closes it.
  std::unique_ptr<Store> store(new Store(db));
  const std::string setup = "PRAGMA journal_mode=" + journal + "; PRAGMA synchronous=NORMAL;" + kTables +
                            "PRAGMA user_version=" + std::to_string(kSchema) + ";";
  char* error = nullptr;
  if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    why = path + ": " + (error ? error : "cannot be set up");
    sqlite3_free(error);
    return nullptr;
  }
  return store;
}

// sqlite3_close refuses while statements are open; those in this class are locals of its methods
// and are gone by then.
Store::~Store() { sqlite3_close(db_); }

bool Store::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::map<std::string, Known> Store::Containers() {
  std::map<std::string, Known> known;
  Statement all(db_, "SELECT path, source, stamp, hash FROM containers");
  while (all.Step() == SQLITE_ROW) known[all.Text(0)] = {all.Text(1), all.Text(2), all.Text(3)};
  return known;
}

// Removes all that was stored for a container. Both callers open a transaction first, so no reader
// sees the rows half gone.
void Store::DropRows(const std::string& container) {
  Statement ids(db_, "SELECT id FROM sets WHERE container = ?");
  ids.Bind(1, container);
  // An external-content index forgets a row only when told its words again.
  Statement forget(db_,
                   "INSERT INTO docs(docs, rowid, title, body, entry) SELECT 'delete', id, title, body, entry "
                   "FROM doc_text WHERE id >= ? AND id < ?");
  Statement docs(db_, "DELETE FROM doc_store WHERE id >= ? AND id < ?");
  while (ids.Step() == SQLITE_ROW) {
    const int64_t id = ids.Int(0);
    // Set 3 owns the ids from 196608 up to, but not including, 262144. The index has to forget
    // them before the next line deletes the rows, because it reads the old words from there.
    forget.Bind(1, id * kDocsPerSet).Bind(2, (id + 1) * kDocsPerSet).Run();
    docs.Bind(1, id * kDocsPerSet).Bind(2, (id + 1) * kDocsPerSet).Run();
  }
  // The sets go after the loop, which still needs their ids.
  Statement sets(db_, "DELETE FROM sets WHERE container = ?");
  sets.Bind(1, container).Run();
  Statement containers(db_, "DELETE FROM containers WHERE path = ?");
  containers.Bind(1, container).Run();
}

// Puts the new rows in place of the old in one transaction, so a failure leaves the container as
// it was before.
bool Store::Replace(const std::string& container, const Known& known, const std::vector<SetRows>& sets,
                    std::string& why) {
  why.clear();
  // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not in the
  // middle of the work.
  if (!Exec("BEGIN IMMEDIATE")) return false;
  DropRows(container);
  Statement set(db_, "INSERT INTO sets(container, kind, location, title, entries) VALUES(?, ?, ?, ?, ?)");
  Statement store(db_, "INSERT INTO doc_store(id, title, body, entry) VALUES(?, ?, ?, ?)");
  Statement doc(db_, "INSERT INTO docs(rowid, title, body, entry) VALUES(?, ?, ?, ?)");
  bool ok = set.ok() && store.ok() && doc.ok();
  for (const SetRows& r : sets) {
    if (!ok) break;
    // Places run from 0 to 65535; one more would land in the next set's ids. The entry count
    // stored with the set is the capped one.
    const size_t entries = std::min<size_t>(r.text->docs.size(), kDocsPerSet);
    ok = set.Bind(1, container)
             .Bind(2, r.kind)
             .Bind(3, r.location)
             .Bind(4, r.text->title)
             .Bind(5, static_cast<int64_t>(entries))
             .Run();
    // Must be read before the loop, whose own inserts change the last row id.
    const int64_t id = sqlite3_last_insert_rowid(db_);
    for (size_t n = 0; ok && n < entries; ++n) {
      const Doc& d = r.text->docs[n];
      // The fourth article of set 2 has place 3 and gets the id 131075.
      const int64_t rowid = id * kDocsPerSet + static_cast<int64_t>(n);
      const std::string packed = Pack(d.body);
      // The same id goes into both tables: the packed body to doc_store, the plain one to the
      // index, which needs the words.
      ok = !packed.empty() && store.Bind(1, rowid).Bind(2, d.title).BindBlob(3, packed).Bind(4, d.entry).Run() &&
           doc.Bind(1, rowid).Bind(2, d.title).Bind(3, d.body).Bind(4, d.entry).Run();
    }
  }
  Statement row(db_, "INSERT INTO containers(path, source, stamp, hash) VALUES(?, ?, ?, ?)");
  // The stamp is committed together with the texts, so a container is not taken for read when its
  // rows are missing.
  ok = ok && row.Bind(1, container).Bind(2, known.source).Bind(3, known.stamp).Bind(4, known.hash).Run();
  if (!ok || !Exec("COMMIT")) {
    // Read before ROLLBACK, which would replace the message.
    why = sqlite3_errmsg(db_);
    Exec("ROLLBACK");
    return false;
  }
  return true;
}

// For a file whose stamp changed while its content did not: the hash and the texts stay. It is
// true as well when no such container is known.
bool Store::Restamp(const std::string& container, const Known& known) {
  Statement restamp(db_, "UPDATE containers SET stamp = ?, source = ? WHERE path = ?");
  return restamp.Bind(1, known.stamp).Bind(2, known.source).Bind(3, container).Run();
}

bool Store::Drop(const std::string& container) {
  if (!Exec("BEGIN IMMEDIATE")) return false;
  DropRows(container);
  if (Exec("COMMIT")) return true;
  Exec("ROLLBACK");
  return false;
}

std::vector<ShelfSet> Store::Sets() {
  std::vector<ShelfSet> sets;
  // Descending by kind puts magazines before books.
  Statement all(db_, "SELECT kind, title, location, entries FROM sets ORDER BY kind DESC, title, location");
  while (all.Step() == SQLITE_ROW)
    sets.push_back({all.Text(0), all.Text(1), all.Text(2), static_cast<int>(all.Int(3))});
  return sets;
}

std::vector<ShelfHit> Store::Search(const std::string& words, std::size_t limit, std::string* error) {
  std::vector<ShelfHit> hits;
  const std::string query = MatchQuery(words);
  if (query.empty()) {
    if (error) *error = "nothing to search for";
    return hits;
  }
  // The best rows first, by rank alone; the snippets then only for them
  // (in one query a sorter would make a snippet for every match).
  Statement best(db_, "SELECT rowid FROM docs WHERE docs MATCH ? ORDER BY bm25(docs, 4.0, 1.0) LIMIT ?");
  best.Bind(1, query).Bind(2, static_cast<int64_t>(limit));
  std::vector<int64_t> rows;
  int rc;
  while ((rc = best.Step()) == SQLITE_ROW) rows.push_back(best.Int(0));
  if (rc != SQLITE_DONE) {
    if (error) *error = sqlite3_errmsg(db_);
    return hits;
  }
  // -1 lets the snippet come from whichever column matches best, 12 words at most. The query is
  // matched again because snippet() needs it to find the words to mark.
  static const std::string kSql =
      std::string("SELECT s.location, s.kind, d.entry, d.title, snippet(docs, -1, '") + kMarkOpen + "', '" +
      kMarkClose +
      "', '…', 12) FROM docs AS d JOIN sets AS s ON s.id = d.rowid / 65536 WHERE docs MATCH ? AND d.rowid = ?";
  Statement one(db_, kSql.c_str());
  for (const int64_t row : rows) {
    one.Bind(1, query).Bind(2, row);
    // A row that another process removed since the first query is left out.
    if (one.Step() == SQLITE_ROW)
      hits.push_back(
          {one.Text(0), one.Text(1) == "magazine" ? "veltmoor" : "leafmere", one.Text(2), one.Text(3), one.Text(4)});
    one.Reset();
  }
  return hits;
}

uint64_t Store::TextBytes() {
  // The cast makes length count bytes, where for text it would count characters: é counts as 2.
  // All the bodies are unpacked for this, so it costs a pass over the whole index.
  Statement sum(db_, "SELECT coalesce(sum(length(CAST(title AS BLOB)) + length(CAST(body AS BLOB))), 0) FROM doc_text");
  return sum.Step() == SQLITE_ROW ? static_cast<uint64_t>(sum.Int(0)) : 0;
}

void Store::Optimize() {
  // The merge leaves the old segments' pages free: given back at once.
  Exec("INSERT INTO docs(docs) VALUES('optimize')");
  // Rewrites the file, which SQLite refuses inside a transaction. A failure of either step is
  // ignored, as it costs space and not content.
  Exec("VACUUM");
}

}  // namespace shelf
