// expect: accepted
// What a reader's classes lawfully declare: the forms a text check could mistake for a hiding member.
#pragma once

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quor {

/* A member such as
       std::optional<Date> captureDate;
   in a version would hide the interface's query; this comment only mentions it. */
class LawfulVersion : public VersionDefinition {
public:
    // std::optional<std::string> versionName;
    using VersionDefinition::pixelSize;
    using Sizes = std::map<std::string, double>;
    typedef std::optional<double> Side;

    LawfulVersion(std::string uuid, std::optional<Date> date)
        : _uuid(std::move(uuid)), _captureDate{date}, _sizes{{"width", 1.0}, {"height", 2.0}} {}

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> masterPath() const override { return "captureDate;"; }
    bool isMasterVersion() const override { return true; }
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<double> pixelWidth() const override { return _sizes.at("width"); }
    static std::string_view versionNameOf(const LawfulVersion&) { return "rotation"; }
    bool operator<(const LawfulVersion& other) const { return _uuid < other._uuid; }
    bool operator()(int rotation) const { return rotation > 0; }
    template <class Visitor>
    void visit(Visitor&& visitor) const {
        visitor(_uuid);
    }

    // The geometry a reader's query gives, held apart: its fields are named like the interface's
    // queries, but they are no members of the version.
    struct Geometry {
        std::optional<double> pixelWidth;
        std::optional<double> pixelHeight;
        std::optional<std::int64_t> rotation = 0;
    };
    enum class Field { captureDate, versionName };

    std::string _uuid;
    std::optional<Date> _captureDate;
    Sizes _sizes;
    Geometry geometry;
    std::function<std::optional<Date>()> readCaptureDate = [] { return std::optional<Date>(); };
    std::optional<std::string> caption, copyright;
    unsigned flags : 3 = 0;
    friend class LawfulReader;
};

// No interface among its bases: its members may take any name.
struct PlainRow {
    std::optional<Date> captureDate;
    std::optional<std::string> versionName;
};

class LawfulReader : public virtual HasMasters {
public:
    using HasMasters::masters;

    std::set<std::string> masterIds() override { return {}; }
    Masters masters(const CancellationRef&) override { return _masters; }
    std::shared_ptr<MasterDefinition> master(const std::string&) override { return nullptr; }

    Masters _masters;
    std::vector<PlainRow> rows;
    int (*masterCount)(const Masters&) = nullptr;
};

} // namespace quor
