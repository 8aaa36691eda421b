// Reading the branding out of the stored store configuration: keys, colours, picture paths, failures.
#include "data/services/branding/branding_source.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zelbo {

// Feeds stored configuration texts to brandingFromStoreConfiguration and
// storeNameFromConfiguration and compares what comes back. The first test checks whole
// BrandingConfig values; the colour and path tests build a small JSON object around one text and
// look at one kind of field. GoogleTest calls this printer when a BrandingConfig comparison fails.
// It finds it by argument-dependent lookup, which does not look inside an unnamed namespace, so
// the function has to stay outside the one that holds the tests.
void PrintTo(const BrandingConfig& c, std::ostream* os)
{
    // Quotes keep an empty path, printed as "", apart from a missing one, printed as absent; the
    // path tests depend on that difference.
    auto path = [](const std::optional<QString>& p) { return p ? "\"" + p->toStdString() + "\"" : std::string("absent"); };
    *os << std::hex << "{primary 0x" << c.primaryColor() << ", secondary 0x" << c.secondaryColor() << std::dec
        << ", splash " << path(c.splashImage()) << ", logo " << path(c.logoImage()) << "}";
}

namespace {

constexpr OpaqueColor defaultPrimary = BrandingConfig::defaultPrimaryColor;
constexpr OpaqueColor defaultSecondary = BrandingConfig::defaultSecondaryColor;

struct Case {
    const char* name;
    std::optional<QString> storeConfiguration;
    BrandingConfig expected;
};

// Pictures left out are absent, not empty. Colours are given with their alpha byte, so "#112233"
// is expected as 0xFF112233.
BrandingConfig branding(OpaqueColor primary, OpaqueColor secondary, std::optional<QString> splash = std::nullopt,
                        std::optional<QString> logo = std::nullopt)
{
    return BrandingConfig(primary, secondary, std::move(splash), std::move(logo));
}

TEST(BrandingSourceTest, storeConfigurationGivesBrandingOrTheDefaultAsAWhole)
{
    // Two grades of failure meet here. A text that is no colour costs only itself: "#12345" has
    // five digits, so the primary colour is the default while the secondary stays 0xFF000001. A
    // value of the wrong JSON type costs everything: 42 as the logo also discards the good
    // "#112233" beside it. Null is not a wrong type and counts as a missing key.
    const std::vector<Case> cases = {
        {"no configuration row", std::nullopt, BrandingConfig()},
        {"empty object", "{}", BrandingConfig()},
        {"all four keys",
         R"({"branding_primary_color":"#112233","branding_secondary_color":"445566",
             "branding_splash_image":"s3://media/splash.png","branding_logo_image":"logos/logo.png"})",
         branding(0xFF112233, 0xFF445566, "/media/splash.png", "logos/logo.png")},
        {"other keys are ignored", R"({"storeName":"Lanchonete","branding_logo_image":"l.png","x":[1]})",
         branding(defaultPrimary, defaultSecondary, std::nullopt, "l.png")},
        {"nulls count as absent",
         R"({"branding_primary_color":null,"branding_secondary_color":null,
             "branding_splash_image":null,"branding_logo_image":null})",
         BrandingConfig()},
        {"empty texts: default colour, no picture",
         R"({"branding_primary_color":"","branding_splash_image":"","branding_logo_image":""})", BrandingConfig()},
        {"a bad colour falls back alone",
         R"({"branding_primary_color":"#12345","branding_secondary_color":"#000001"})",
         branding(defaultPrimary, 0xFF000001)},
        {"logo holding a number drops everything",
         R"({"branding_primary_color":"#112233","branding_logo_image":42})", BrandingConfig()},
        {"colour holding a number drops everything",
         R"({"branding_primary_color":2196,"branding_logo_image":"l.png"})", BrandingConfig()},
        {"splash holding an object drops everything",
         R"({"branding_secondary_color":"#112233","branding_splash_image":{"key":"s.png"}})", BrandingConfig()},
        {"colour holding a boolean drops everything", R"({"branding_secondary_color":true})", BrandingConfig()},
        {"not JSON", "{branding_primary_color: #112233", BrandingConfig()},
        {"empty text", "", BrandingConfig()},
        {"a JSON array", R"(["branding_primary_color"])", BrandingConfig()},
        {"a JSON text", R"("#112233")", BrandingConfig()},
        {"JSON null", "null", BrandingConfig()},
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(brandingFromStoreConfiguration(c.storeConfiguration), c.expected);
    }
    // Unreadable branding falls back without a word.
    EXPECT_TRUE(log.lines().empty());
}

TEST(BrandingSourceTest, colourTexts)
{
    struct ColorCase {
        const char* text;
        OpaqueColor expected;
    };
    // The first "#" is taken out, six hexadecimal digits must remain, and 0xFF goes in front as
    // alpha. "21#96F3" becomes 2196F3 and passes; "##2196F3" leaves "#2196F3", seven characters,
    // and gets the default. "+12345", " 2196F" and "0x2196" are six characters long, so a length
    // check followed by a lenient number parser would let them through.
    const std::vector<ColorCase> cases = {
        {"#2196F3", 0xFF2196F3},
        {"2196F3", 0xFF2196F3},
        {"#2196f3", 0xFF2196F3},
        {"2196f3", 0xFF2196F3},
        {"21#96F3", 0xFF2196F3},     // the first "#" goes wherever it stands
        {"#000000", 0xFF000000},     // black is a colour, not a missing one
        {"#ffffff", 0xFFFFFFFF},
        {"##2196F3", defaultPrimary},  // only one "#" is removed
        {"#2196F3FF", defaultPrimary}, // no alpha
        {"#FF2196F3", defaultPrimary},
        {"#FFF", defaultPrimary},      // no short form
        {"#GG0000", defaultPrimary},
        {"+12345", defaultPrimary},    // six characters, but not six hexadecimal digits
        {"-12345", defaultPrimary},
        {" 2196F", defaultPrimary},
        {"0x2196", defaultPrimary},
        {"#2196F3 ", defaultPrimary},
        {"#", defaultPrimary},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The text goes in unescaped, so a new row must not contain a quote or a backslash, which
        // would change the JSON around it.
        const QString json = QStringLiteral(R"({"branding_primary_color":"%1"})").arg(QLatin1String(c.text));
        EXPECT_EQ(brandingFromStoreConfiguration(json).primaryColor(), c.expected);
    }
}

TEST(BrandingSourceTest, picturePaths)
{
    struct PathCase {
        const char* text;
        std::optional<QString> expected;
    };
    // A text that begins with a lower-case "s3" gives what is left after cutting it at each ":/"
    // and dropping the first piece. "s3:/x:/y:/z.png" cuts into s3, x, y and z.png, which leaves
    // "xyz.png"; "s3-logo.png" is a single piece, so nothing remains. The other texts stay whole,
    // even the https one, which contains ":/" too.
    const std::vector<PathCase> cases = {
        {"s3://media/logo.png", "/media/logo.png"},
        {"s3://bucket/a/b.png", "/bucket/a/b.png"},
        {"s3:/x:/y:/z.png", "xyz.png"},       // every ":/" goes
        {"s3-logo.png", ""},                  // begins with "s3" but has no ":/": the empty path
        {"S3://media/logo.png", "S3://media/logo.png"},
        {"https://cdn.example/logo.png", "https://cdn.example/logo.png"},
        {"logos/logo.png", "logos/logo.png"},
        {"/media/logo.png", "/media/logo.png"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QString json = QStringLiteral(R"({"branding_splash_image":"%1","branding_logo_image":"%1"})")
                                 .arg(QLatin1String(c.text));
        const BrandingConfig config = brandingFromStoreConfiguration(json);
        EXPECT_EQ(config.splashImage(), c.expected);
        EXPECT_EQ(config.logoImage(), c.expected);
    }
}

TEST(BrandingSourceTest, picturePathKeepsNonAsciiText)
{
    const BrandingConfig config =
        brandingFromStoreConfiguration(QStringLiteral(R"({"branding_logo_image":"s3://mídia/pão.png"})"));
    EXPECT_EQ(config.logoImage(), QStringLiteral("/mídia/pão.png"));
}

TEST(ReceiptStoreName, OnlyAStringMemberOfAnObjectCounts)
{
    struct NameCase {
        const char* storeConfiguration;
        std::optional<QString> storeName;
    };
    // An empty store name is still a name, unlike an empty branding picture, which counts as
    // absent. The last row but one lacks its closing brace, so the whole text fails to parse and
    // the readable name in it is not used.
    const NameCase cases[] = {
        {R"({"storeName":"Lanchonete Central","primaryColor":"#D32F2F"})", QStringLiteral("Lanchonete Central")},
        {R"({"storeName":""})", QStringLiteral("")},
        {R"({"storeName":42})", std::nullopt},
        {R"({"storeName":null})", std::nullopt},
        {R"({"primaryColor":"#D32F2F"})", std::nullopt},
        {R"(["storeName"])", std::nullopt},
        {R"("Lanchonete")", std::nullopt},
        {R"({"storeName":"Lanchonete")", std::nullopt},
        {"", std::nullopt},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(storeNameFromConfiguration(QString::fromUtf8(c.storeConfiguration)), c.storeName)
            << c.storeConfiguration;
}

}  // namespace
}  // namespace zelbo
