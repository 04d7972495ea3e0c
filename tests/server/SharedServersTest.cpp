// brisma-server processes sharing one database, and the operator's page over what the store holds:
// the real executable, a private PostgreSQL, loopback sources and loopback requests.
#include "Loopback.h"
#include "PostgresServer.h"
#include "ServerProcess.h"
#include "TestServer.h"
#include "server/intake/ReportRequest.h"
#include "server/store/Connection.h"
#include "server/store/Database.h"
#include "server/store/HeadlineIds.h"
#include "server/store/ReportTable.h"
#include "server/store/SourceStates.h"
#include "server/store/UserTable.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <regex>
#include <thread>

namespace brisma::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string rss(const std::string& title, const std::string& when) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss "
           "version=\"2.0\"><channel><title>S</title><item><title>" +
           title + "</title><link>https://news.example.jp/" + title + "</link><pubDate>" + when +
           "</pubDate></item></channel></rss>\n";
}

std::map<std::string, std::string> idsByLink(const std::string& feed) {
    static const std::regex item(R"(<brs:hlid>(\d{19})</brs:hlid>.*?<link>([^<]*)</link>)");
    std::map<std::string, std::string> ids;
    for (auto m = std::sregex_iterator(feed.begin(), feed.end(), item); m != std::sregex_iterator(); ++m)
        ids[(*m)[2]] = (*m)[1];
    return ids;
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A brisma-server process on a configuration file, and a client of it.
struct Running {
    explicit Running(const fs::path& config)
        : process({BRISMA_SERVER_EXE, "--config", config.string()}), port([&] {
              std::smatch m;
              std::regex_match(process.firstLine(), m, std::regex(R"(http://127\.0\.0\.1:(\d+)/)"));
              return m.empty() ? 1 : std::stoi(m[1]);
          }()),
          client("127.0.0.1", port) {}

    // The body at `path` once `until` holds for it; empty when it never did within 20 s.
    std::string await(const std::string& path, const std::function<bool(const std::string&)>& until) {
        for (int i = 0; i < 400; ++i) {
            if (auto r = client.Get(path); r && r->status == 200 && until(r->body))
                return r->body;
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }

    ServerProcess process;
    int port;
    httplib::Client client;
};

class SharedServersTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("brisma-shared-test-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A configuration named `name` with `server` lines added to [server] and one channel.
    fs::path configure(const std::string& name, const std::string& server, const std::string& sources) {
        const fs::path file = folder_ / (name + ".toml");
        std::ofstream out(file);
        out << "[server]\nlisten = \"127.0.0.1:0\"\nbase = \"http://127.0.0.1:19999/\"\ndata = \"" << name
            << "-var\"\ncontent = \"" BRISMA_DEMO_CONTENT "\"\nmin_interval = \"1h\"\nmax_interval = \"2h\"\n"
            << "contact = \"ops@example.jp\"\n"
            << server << "\n[[channel]]\nnumber = 5\nname = \"スポーツ\"\nowner = \"O\"\nsources = ["
            << sources << "]\n";
        return file;
    }

    fs::path folder_;
};

// Two processes on one PostgreSQL: every source fetched once between them (each holds a lease
// before fetching), what one fetched served by the other, and the same ids in both.
TEST_F(SharedServersTest, TwoServersShareSourcesAndIdsThroughPostgres) {
    std::string why;
    const std::unique_ptr<PostgresServer> postgres = PostgresServer::start(why);
    if (!postgres)
        GTEST_SKIP() << why;
    const std::string shared = postgres->createDatabase("shared");
    const std::string database = "database = \"" + shared + "\"\n";
    TestServer east, west("127.0.0.2"); // two hosts, asked side by side
    // Slow answers: the second process starts while the first still waits for them.
    east.route("/feed.xml",
               TestServer::Response{.body = rss("East", "Tue, 08 Dec 2026 21:49:00 +0900"), .delayMs = 3000});
    west.route("/feed.xml",
               TestServer::Response{.body = rss("West", "Tue, 08 Dec 2026 21:49:30 +0900"), .delayMs = 3000});
    const std::string sources = "\"" + east.base() + "feed.xml\", \"" + west.base() + "feed.xml\"";

    Running one(configure("one", database, sources));
    Running two(configure("two", database, sources));
    const auto both = [](const std::string& feed) { return idsByLink(feed).size() == 2; };
    const std::string fromOne = one.await("/feeds/005.xml", both);
    const std::string fromTwo = two.await("/feeds/005.xml", both);
    ASSERT_FALSE(fromOne.empty());
    ASSERT_FALSE(fromTwo.empty());
    EXPECT_EQ(idsByLink(fromOne), idsByLink(fromTwo));
    // Two items of one channel and minute get two numbers, though each process may have given one.
    const std::string eastId = idsByLink(fromOne).at("https://news.example.jp/East");
    const std::string westId = idsByLink(fromOne).at("https://news.example.jp/West");
    EXPECT_NE(eastId, westId);
    EXPECT_EQ(eastId.substr(0, 15), "005202612082149");
    EXPECT_EQ(westId.substr(0, 15), "005202612082149");

    // A later copy of East saved meanwhile, as a third process would, is served by both once each
    // has polled again, which is past the loser's next try at the lease: still one request each.
    {
        server::Database store(server::DatabaseAddress::fromSetting(shared, folder_.string()));
        server::SourceStates states(store);
        server::SourceState copy = states.load(east.base() + "feed.xml").get().value();
        copy.body = rss("East", "Tue, 08 Dec 2026 21:49:00 +0900");
        copy.body.insert(copy.body.find("</channel>"),
                         "<item><title>EastLater</title><link>https://news.example.jp/EastLater</link>"
                         "<pubDate>Tue, 08 Dec 2026 21:50:00 +0900</pubDate></item>");
        copy.savedMs = nowMs();
        states.save(copy).get();
    }
    const auto all = [](const std::string& feed) { return idsByLink(feed).size() == 3; };
    const std::string laterFromOne = one.await("/feeds/005.xml", all);
    ASSERT_FALSE(laterFromOne.empty());
    EXPECT_EQ(idsByLink(two.await("/feeds/005.xml", all)), idsByLink(laterFromOne));
    EXPECT_EQ(idsByLink(laterFromOne).at("https://news.example.jp/East"), eastId);
    EXPECT_EQ(east.targets().size(), 1u);
    EXPECT_EQ(west.targets().size(), 1u);

    // A third process started later serves the stored copies without asking.
    Running three(configure("three", database, sources));
    EXPECT_EQ(idsByLink(three.await("/feeds/005.xml", all)), idsByLink(laterFromOne));
    EXPECT_EQ(east.targets().size() + west.targets().size(), 2u);

    // A report answered by one process is in another's export.
    const auto answer =
        one.client.Get("/log/click?version=3.1.1&userid=U1&channel=005&type=desktop3&id=" + eastId +
                       "&date=20261209&time=120000");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    const std::string command =
        std::string(BRISMA_SERVER_EXE) + " export --config " + (folder_ / "two.toml").string();
    std::string exported;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            exported.append(buffer, n);
        ::pclose(pipe);
    }
    EXPECT_NE(exported.find("\"id\":\"" + eastId + "\""), std::string::npos) << exported;
}

// One daily cap shared by two processes on one PostgreSQL, requests alternating between them: each
// writes what it served and reads the other's every second, so together they overshoot the cap by
// at most about two seconds of serving. The bound asserted is five seconds of serving at the rate
// measured here (the requests are paced to at most 50 a second, so it stays below what two
// processes each counting only their own would serve: twice the cap).
TEST_F(SharedServersTest, TwoServersHoldOneDailyCapBetweenThem) {
    std::string why;
    const std::unique_ptr<PostgresServer> postgres = PostgresServer::start(why);
    if (!postgres)
        GTEST_SKIP() << why;
    const std::string database = "database = \"" + postgres->createDatabase("capped") + "\"\n";
    std::ofstream(folder_ / "feed.xml") << rss("Quiet", "Tue, 08 Dec 2026 21:49:00 +0900");
    constexpr int Cap = 400;
    const auto configureCapped = [&](const std::string& name) {
        const fs::path file = configure(name, database, "\"feed.xml\"");
        std::ofstream(file, std::ios::app)
            << "[ads]\nhouse_name = \"Brisma\"\nhouse_text = \"house\"\nhouse_url = "
               "\"https://example.com/\"\n"
            << "[[campaign]]\nid = \"capped\"\nadvertiser = \"A\"\nkind = \"text\"\nstart = "
               "2020-01-01T00:00:00\n"
            << "end = 2099-01-01T00:00:00\ndaily_impressions = " << Cap
            << "\nname = \"A\"\ntext = \"capped\"\nurl = \"https://example.com/a\"\n";
        return file;
    };
    Running one(configureCapped("one"));
    Running two(configureCapped("two"));

    int served = 0, requests = 0, houseInARow = 0;
    const auto started = std::chrono::steady_clock::now();
    // Until five seconds' worth of house texts in a row (at the paced rate's most) or 1,100 requests:
    // every count written meanwhile has been read by both.
    while (houseInARow < 250 && requests < 1100) {
        const auto answer = (requests++ % 2 ? two : one).client.Get("/ad/005.xml");
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200);
        const bool campaign = answer->body.find("<Text>capped</Text>") != std::string::npos;
        served += campaign;
        houseInARow = campaign ? 0 : houseInARow + 1;
        std::this_thread::sleep_for(20ms);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int bound = Cap + static_cast<int>(5 * requests / seconds) + 1;
    EXPECT_GE(served, Cap);
    EXPECT_LE(served, bound) << requests << " requests in " << seconds << " s";
    EXPECT_EQ(houseInARow, 250) << "the campaign was still served after " << requests << " requests";
}

// What the store holds, as the operator's page and `stats` show it, and who may open the page.
TEST_F(SharedServersTest, TheOperatorsPageShowsTheStoredFiguresToWhomItMay) {
    std::ofstream(folder_ / "feed.xml") << rss("Quiet", "Tue, 08 Dec 2026 21:49:00 +0900");
    const fs::path config = configure("admin", "admin_loopback = true\n", "\"feed.xml\"");
    const std::int64_t now = nowMs();
    const std::string title = "Goal <b>& \"win\"";
    std::string headline;
    fs::create_directories(folder_ / "admin-var");
    {
        server::Database database(server::DatabaseAddress::fromSetting("", (folder_ / "admin-var").string()));
        headline =
            server::HeadlineIds(database).see(5, {{"goal", std::nullopt, title}}, now / 1000).get().at(0).id;
        server::UserTable users(database);
        const std::string first = users.registerUser({{"sex", "1"}}, now).get();
        const std::string second = users.registerUser({{"sex", "2"}}, now).get();
        server::ReportTable reports(database);
        const auto report = [&](const std::string& target) {
            const server::Request request = server::readRequest(target);
            ASSERT_EQ(request.route, server::Route::Report) << target;
            reports.add(request.kind, request.query, now).get();
        };
        for (const std::string& user : {first, first, second})
            report("/log/click?userid=" + user + "&channel=005&id=" + headline);
        report("/log/click?userid=" + first + "&channel=007&id=0070000000000000001");
        report("/log/adview?userid=" + second + "&channel=999&adtype=ticker_banner&com=each");
        report("/log/view?userid=UNKNOWN0&channel=005");
        report("/log/update?userid=" + first + "&channel=005&com=open");
        report("/log/update?userid=UNKNOWN0&channel=007&com=open");
        report("/log/update?userid=" + second + "&channel=005&com=close");
    }
    Running server(config);
    const auto page = [&](const httplib::Headers& headers) { return server.client.Get("/admin/", headers); };

    auto open = page({});
    ASSERT_TRUE(open);
    ASSERT_EQ(open->status, 200);
    EXPECT_EQ(open->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const auto figure = [&](const std::string& key) {
        std::smatch m;
        const std::regex shown("data-" + key + "\">([0-9,]+)<");
        return std::regex_search(open->body, m, shown) ? std::string(m[1]) : "none";
    };
    EXPECT_EQ(figure("figure=\"clicks"), "4");
    EXPECT_EQ(figure("figure=\"views"), "2");
    EXPECT_EQ(figure("figure=\"active"), "2"); // the unknown id reported but is no user
    EXPECT_EQ(figure("figure=\"registrations"), "2");
    EXPECT_EQ(figure("figure=\"opens"), "2");
    EXPECT_EQ(figure("figure=\"closes"), "1");
    EXPECT_EQ(figure("clicks=\"" + headline), "3");
    EXPECT_NE(open->body.find("Goal &lt;b&gt;&amp; &quot;win&quot;"), std::string::npos);
    EXPECT_EQ(open->body.find("<b>&"), std::string::npos);
    EXPECT_EQ(open->body.find("<script"), std::string::npos);
    EXPECT_EQ(open->body.find("http://"), std::string::npos); // nothing fetched from elsewhere
    // A day before anything was stored shows nothing of it; a day that is none is refused.
    auto before = server.client.Get("/admin/?day=20200101");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->body.find(headline), std::string::npos);
    EXPECT_EQ(server.client.Get("/admin/?day=20261332")->status, 400);

    // A reverse proxy on the same host forwards from loopback: not enough.
    EXPECT_EQ(page({{"X-Forwarded-For", "203.0.113.7"}})->status, 403);

    // With a token and without loopback, only the token opens it, forwarded or not.
    {
        std::string text;
        std::ifstream in(config);
        text.assign(std::istreambuf_iterator<char>(in), {});
        text = std::regex_replace(text, std::regex("admin_loopback = true"),
                                  "admin_token = \"t0ken-of-the-operators\"");
        std::ofstream(config) << text;
    }
    server.process.signal(SIGHUP);
    for (int i = 0; i < 200 && page({})->status == 200; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(page({})->status, 403);
    EXPECT_EQ(page({{"Authorization", "Bearer t0ken-of-the-operatorz"}})->status, 403);
    EXPECT_EQ(page({{"Authorization", "Bearer t0ken-of-the-operators"}, {"X-Forwarded-For", "203.0.113.7"}})
                  ->status,
              200);

    // `stats` prints the same figures.
    std::string table;
    FILE* stats = ::popen(
        (std::string(BRISMA_SERVER_EXE) + " stats --config " + config.string() + " --since 1h").c_str(), "r");
    ASSERT_NE(stats, nullptr);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stats)) > 0;)
        table.append(buffer, n);
    EXPECT_EQ(::pclose(stats), 0);
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(\n\d{8}\s+005\s+3\s+1\n)"))) << table;
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(\n\d{8}\s+2\s+2\s+2\s+1\n)"))) << table;
    EXPECT_TRUE(std::regex_search(table, std::regex("\n\\s+3\\s+" + headline + "\\s+Goal <b>& \"win\"\n")))
        << table;
}

// The page reads the database off the serving threads: while its read waits for a lock, pages asked
// on more connections than there are serving threads wait with it, and a channel feed and a static
// document are still answered; once the lock is gone, every page arrives.
TEST_F(SharedServersTest, APageWaitingForTheDatabaseHoldsUpNoOtherRequest) {
    std::string why;
    const std::unique_ptr<PostgresServer> postgres = PostgresServer::start(why);
    if (!postgres)
        GTEST_SKIP() << why;
    const std::string database = postgres->createDatabase("page");
    std::ofstream(folder_ / "feed.xml") << rss("Quiet", "Tue, 08 Dec 2026 21:49:00 +0900");
    Running server(
        configure("page", "admin_loopback = true\ndatabase = \"" + database + "\"\n", "\"feed.xml\""));
    const std::string feed = server.await(
        "/feeds/005.xml", [](const std::string& t) { return t.find("Quiet") != std::string::npos; });
    ASSERT_FALSE(feed.empty());
    const std::string prefecture = server.client.Get("/prefecture.xml")->body;

    server::Connection holder(server::DatabaseAddress::fromSetting(database, folder_.string()));
    holder.begin();
    holder.exec(QStringLiteral("LOCK TABLE reports IN ACCESS EXCLUSIVE MODE"));
    const auto waitingReads = [&] {
        QSqlQuery count = holder.select(QStringLiteral(
            "SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND relation = 'reports'::regclass"));
        server::Connection::run(count);
        return count.next() ? count.value(0).toInt() : -1;
    };
    std::vector<std::unique_ptr<Loopback>> pages;
    const auto ask = [&] {
        pages.push_back(std::make_unique<Loopback>(server.port));
        return pages.back()->send("GET /admin/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    };
    // The first page waits at the lock before the others are asked: were pages built where they
    // arrive, the next would take the other serving thread.
    ASSERT_TRUE(ask());
    for (int i = 0; i < 400 && waitingReads() == 0; ++i)
        std::this_thread::sleep_for(25ms);
    ASSERT_EQ(waitingReads(), 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ask());

    httplib::Client other("127.0.0.1", server.port);
    other.set_read_timeout(10s); // past it, the answers were held up
    const auto served = other.Get("/feeds/005.xml");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, feed);
    const auto document = other.Get("/prefecture.xml");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->body, prefecture);

    holder.commit();
    for (const auto& page : pages) {
        const auto answer = page->read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_NE(answer->body.find("data-figure=\"clicks\""), std::string::npos);
    }
}

} // namespace
} // namespace brisma::test
