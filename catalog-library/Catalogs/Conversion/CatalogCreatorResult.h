#pragma once

// The outcome of one conversion (CatalogCreatorResult): expected and actual counts per kind of
// object, further counts, cancellation, the use of the adjustment-mapping models, and the issues met
// on the way, filed by category (CatalogCreatorIssueCategory) and subcategory
// (CatalogCreatorIssueSubCategory) with the catalog objects they concern. Renders the issue report
// "conversion.log.csv", a text description and the summary lines of the conversion screen.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "core/Base/Date.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

enum class CatalogCreatorIssueCategory {
    catalogStructure,
    catalogContent,
    catalogEdits,
    catalogUsage,
    timing,
    taskError
};

namespace catalog_creator_issue_category {
const std::vector<CatalogCreatorIssueCategory>& allCases();
// "CatalogCreatorIssueCategory.Structure", …
std::string_view key(CatalogCreatorIssueCategory category);
std::string localizedName(CatalogCreatorIssueCategory category);
// The name of the category's image among the library's resources ("Structure", …, "Warning").
std::string_view iconName(CatalogCreatorIssueCategory category);
} // namespace catalog_creator_issue_category

class CatalogCreatorIssueSubCategory {
public:
    enum class Kind {
        missingConceptInDestination = 0, // conceptName
        missingFeatureInDestination,     // featureName
        extraStructureInDestination,     // dataName
        corruptedDataInSource,
        missingDataInSource,
        unsupportedMasterFormat,  // formatName
        missingDataInDestination, // description
        missingFile,
        missingFileInfo,
        mismatchCount, // type, expected, actual
        info,          // description
        message,       // content
        taskFailed,
    };

    static CatalogCreatorIssueSubCategory missingConceptInDestination(std::string conceptName);
    static CatalogCreatorIssueSubCategory missingFeatureInDestination(std::string featureName);
    static CatalogCreatorIssueSubCategory extraStructureInDestination(std::string dataName);
    static CatalogCreatorIssueSubCategory corruptedDataInSource();
    static CatalogCreatorIssueSubCategory missingDataInSource();
    static CatalogCreatorIssueSubCategory unsupportedMasterFormat(std::string formatName);
    static CatalogCreatorIssueSubCategory missingDataInDestination(std::string description);
    static CatalogCreatorIssueSubCategory missingFile();
    static CatalogCreatorIssueSubCategory missingFileInfo();
    static CatalogCreatorIssueSubCategory mismatchCount(CatalogObjectType type, std::int64_t expected,
                                                        std::int64_t actual);
    static CatalogCreatorIssueSubCategory info(std::string description);
    // The info whose text is `format` filled with `argument` (fillLocalizedFormat): the same
    // subcategory as info() of that text, in the same list, with the same texts. A result keeps one
    // copy of each format, so a run that gives every object an info of its own (an offline master
    // names its path) holds only the arguments.
    static CatalogCreatorIssueSubCategory info(std::string format, std::string argument);
    static CatalogCreatorIssueSubCategory message(std::string content);
    static CatalogCreatorIssueSubCategory taskFailed();

    Kind kind() const { return _kind; }
    // The text payload of the cases that carry one; empty otherwise.
    std::string text() const;
    CatalogObjectType mismatchType() const { return _type; }
    std::int64_t expected() const { return _expected; }
    std::int64_t actual() const { return _actual; }

    // Plain English for logs ("Missing Concept: …", "Mismatch: master - expected:3 - actual:2", …).
    std::string description() const;
    // The report's "Issue Type" column (translated).
    std::string issueTypeLabel() const;
    // The report's "Details" column when the object has no better text (for mismatchCount the type's
    // name and the two counts).
    std::string detailsText() const;
    // One summary line for a list of labels (see CatalogCreatorResult::summaryLines).
    std::string summaryLine(const std::vector<std::string>& labels, bool sorted) const;

    bool operator==(const CatalogCreatorIssueSubCategory& other) const;
    std::size_t hash() const;

    // The format of an info made of a format and its argument; null otherwise.
    const std::shared_ptr<const std::string>& format() const { return _format; }
    // The same subcategory with `format` (a text equal to its own) in place of its format.
    CatalogCreatorIssueSubCategory withFormat(std::shared_ptr<const std::string> format) const;

private:
    explicit CatalogCreatorIssueSubCategory(Kind kind) : _kind(kind) {}
    Kind _kind;
    // Beside the kind, so that the two share one word: a report may hold a subcategory per photo.
    CatalogObjectType _type = CatalogObjectType::library;
    // The text, or with a format the argument it is filled with.
    std::string _text;
    std::shared_ptr<const std::string> _format;
    std::int64_t _expected = 0;
    std::int64_t _actual = 0;
};

// Texts made into a bullet list: "• text" lines joined by line feeds (no final one); sorted by code
// point when asked.
std::string issueBulletList(const std::vector<std::string>& texts, bool sorted);

// Fills a translated format: each "%@" (or "%d", "%ld", "%i", "%u", "%lld", "%N$@", "%N$d") takes the
// next (or the numbered) argument, "%%" gives "%". The arguments are inserted as they are, never read
// as formats, so catalog texts are safe to pass. Missing arguments leave their marker out.
std::string fillLocalizedFormat(std::string_view format, const std::vector<std::string>& arguments);

// A list of a result's issues (its lists of objects, a category's subcategories), in the order they
// were added, kept in blocks: its elements never move, a list of one holds one block of one, and a long
// list (a failed task or an info per photo) grows by adding a block as large as the list so far (up to
// a largest), never by copying all its elements into a larger array, which for a moment held both
// and left the old one as a hole in the heap.
template <class T>
class IssueBlockList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return _list->block(_block)[_index]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++_index == _list->block(_block).size()) {
                ++_block;
                _index = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const {
            return _block == other._block && _index == other._index;
        }

    private:
        friend class IssueBlockList;
        const_iterator(const IssueBlockList* list, std::size_t block, std::size_t index)
            : _list(list), _block(block), _index(index) {}
        const IssueBlockList* _list = nullptr;
        std::size_t _block = 0;
        std::size_t _index = 0;
    };
    using iterator = const_iterator;
    using value_type = T;
    using size_type = std::size_t;

    IssueBlockList() = default;
    IssueBlockList(std::initializer_list<T> elements) {
        for (const auto& element : elements)
            push_back(element);
    }
    IssueBlockList(const IssueBlockList& other) {
        for (const auto& element : other)
            push_back(element);
    }
    IssueBlockList& operator=(const IssueBlockList& other) {
        if (this != &other) {
            IssueBlockList copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    IssueBlockList(IssueBlockList&&) noexcept = default;
    IssueBlockList& operator=(IssueBlockList&&) noexcept = default;

    template <class... Arguments>
    T& emplace_back(Arguments&&... arguments) {
        if (_first.empty()) {
            _first.reserve(1);
            return _first.emplace_back(std::forward<Arguments>(arguments)...);
        }
        if (!_rest)
            _rest = std::make_unique<Rest>();
        auto& blocks = _rest->blocks;
        if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
            blocks.emplace_back();
            blocks.back().reserve(std::min(size(), kLargestBlock));
        }
        ++_rest->count;
        return blocks.back().emplace_back(std::forward<Arguments>(arguments)...);
    }
    void push_back(T element) { emplace_back(std::move(element)); }

    std::size_t size() const { return _first.size() + (_rest ? _rest->count : 0); }
    bool empty() const { return _first.empty(); }
    const T& operator[](std::size_t index) const { return const_cast<IssueBlockList&>(*this)[index]; }
    T& operator[](std::size_t index) {
        for (std::size_t b = 0; b < blockCount(); ++b) {
            auto& elements = const_cast<std::vector<T>&>(block(b));
            if (index < elements.size())
                return elements[index];
            index -= elements.size();
        }
        throw std::out_of_range("issue list index");
    }
    const T& at(std::size_t index) const { return (*this)[index]; }
    const T& front() const { return _first.front(); }
    const T& back() const {
        return _rest && !_rest->blocks.empty() ? _rest->blocks.back().back() : _first.back();
    }
    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, _first.empty() ? 0 : blockCount(), 0); }
    bool operator==(const IssueBlockList& other) const {
        return size() == other.size() && std::equal(begin(), end(), other.begin());
    }

private:
    static constexpr std::size_t kLargestBlock = 4096;
    // The blocks after the first, which a list of one never needs.
    struct Rest {
        std::vector<std::vector<T>> blocks;
        std::size_t count = 0;
    };
    const std::vector<T>& block(std::size_t index) const {
        return index == 0 ? _first : _rest->blocks[index - 1];
    }
    std::size_t blockCount() const { return _rest ? 1 + _rest->blocks.size() : 1; }

    std::vector<T> _first;
    std::unique_ptr<Rest> _rest;
};

class CatalogCreatorResult {
public:
    // What the source holds of one kind (expected), what the destination received (actual) and what
    // the report lists as not carried over (lost). A run's report reconciles a kind when every
    // expected object is either converted or listed: expected = actual + lost.
    struct Count {
        std::int64_t expected = 0;
        std::int64_t actual = 0;
        std::int64_t lost = 0;
        bool reconciles() const { return expected == actual + lost; }
        bool operator==(const Count&) const = default;
    };
    // The objects of one list, in the order they were added.
    using IssueList = IssueBlockList<CatalogObjectProxy>;
    // Subcategories in the order they were first recorded.
    using SubCategoryMap = IssueBlockList<std::pair<CatalogCreatorIssueSubCategory, IssueList>>;

    CatalogCreatorResult(std::int64_t expectedMasters, std::int64_t expectedVersions,
                         std::int64_t expectedVideos, std::int64_t expectedVideoVersions,
                         std::int64_t expectedAlbums, std::int64_t expectedFaces,
                         CatalogCreatorMLUsageState stateOfML);

    const Count& masterCount() const { return _masterCount; }
    const Count& versionCount() const { return _versionCount; }
    const Count& videoCount() const { return _videoCount; }
    const Count& videoVersionCount() const { return _videoVersionCount; }
    const Count& facesCount() const { return _facesCount; }
    const Count& albumsCount() const { return _albumsCount; }
    // The count of a kind among masters, versions, videos, video versions, albums and faces; null for
    // any other kind.
    const Count* count(CatalogObjectType type) const;
    std::int64_t extraAlbumsCount() const { return _extraAlbumsCount; }
    std::int64_t keywordCount() const { return _keywordCount; }
    std::int64_t stackCount() const { return _stackCount; }
    std::int64_t previewsCount() const { return _previewsCount; }
    const Date& creationDate() const { return _creationDate; }
    CatalogCreatorMLUsageState stateOfML() const { return _stateOfML; }
    std::int64_t issuesCount() const { return _issuesCount; }
    // The moment the conversion proper started (tests set it to fix durations).
    void setCreationDate(Date date) { _creationDate = date; }

    bool isCancelled = false;
    // The text of the failure that ended the run before its end; nothing for a run that ran to its
    // end or was cancelled. The report puts it first.
    const std::optional<std::string>& failure() const { return _failure; }
    // What the failure was about, as the screen tells it: the destination's disk was full, and what
    // the run was writing then (a copy, named as the photographer knows the photo).
    struct FailureFacts {
        bool diskFull = false;
        std::optional<TaskSubject> writing;
    };
    const FailureFacts& failureFacts() const { return _failureFacts; }
    // What the take-back of a failed or cancelled run kept of its output, and why (what it could not
    // prove its own stays, marked unfinished), one line a reason; the report and the description list
    // each after the failure.
    const std::vector<std::string>& keptOutput() const { return _keptOutput; }
    void setKeptOutput(std::vector<std::string> lines) { _keptOutput = std::move(lines); }
    void setFailure(std::string text) { _failure = std::move(text); }
    void setFailure(std::string text, FailureFacts facts) {
        _failure = std::move(text);
        _failureFacts = std::move(facts);
    }

    void addIssue(CatalogCreatorIssueCategory category, const CatalogCreatorIssueSubCategory& subCategory,
                  CatalogObjectProxy object);
    // An issue saying that the object, one of the `type` counted, did not reach the destination: the
    // issue is filed and the object counted as lost.
    void addLoss(CatalogObjectType type, CatalogCreatorIssueCategory category,
                 const CatalogCreatorIssueSubCategory& subCategory, CatalogObjectProxy object);
    // Objects lost with another that the report already lists: the versions that live only in a master's
    // file lost with it, the master of a copy whose failure is listed as a failed task.
    void addLosses(CatalogObjectType type, std::int64_t count);
    // Objects converted without a task of their own to count them (the versions a copied master's file
    // carries).
    void addConverted(CatalogObjectType type, std::int64_t count);
    // Objects counted as converted that did not reach the destination after all (their rows were
    // written, the copy of their file failed, and the failure is listed): counted as lost instead.
    void withdrawConverted(CatalogObjectType type, std::int64_t count);
    // Adds the present increments and files the result's note as a catalogContent/info issue; a
    // result that is not a success becomes a taskError/taskFailed issue (object `task` named by the
    // failed task, or `taskError` with the reason), naming `subject`, what the task that answered it
    // writes (CoordinatorTask::subject), when it is given.
    void addTaskResult(const TaskResult& result, const std::optional<TaskSubject>& subject = std::nullopt);
    // A taskError/taskFailed issue for the task `taskName` (kept as the object's name, never shown)
    // that failed for `reason` writing `subject`; without one, `object` names what failed.
    void addTaskFailure(const std::optional<TaskSubject>& subject, std::string taskName, std::string reason,
                        std::optional<std::string> object = std::nullopt);
    // One catalogContent/mismatchCount issue per kind that does not reconcile (expected ≠ actual + lost),
    // unless the kind is ignored: a difference the report lists object by object is no mismatch.
    void addCountMismatchIssues(const std::string& libraryName,
                                const std::vector<CatalogObjectType>& ignoring = {});
    // One catalogContent/message issue saying how many previews were exported (or that none were), for
    // a source that has previews.
    void addPreviewsCountMessage(const std::string& libraryName);
    // The parsing, conversion and total times as timing/message issues.
    void timingSummary(const Date& startDate, const std::string& libraryName);
    void timingSummary(const Date& startDate, const std::string& libraryName, const Date& now);
    // "%d hours, %d minutes and %d seconds", …, "less than a second"; nothing for a negative span.
    static std::optional<std::string> formattedDuration(const Date& from, const Date& to);

    std::vector<CatalogCreatorIssueCategory> issueCategories() const;
    std::size_t issueCategoryCount() const { return _errorCategories.size(); }
    // (number of subcategories, number of issue objects).
    std::pair<std::size_t, std::size_t> issueCounts(CatalogCreatorIssueCategory category) const;
    std::size_t issueCount(CatalogCreatorIssueCategory category,
                           const CatalogCreatorIssueSubCategory& subCategory) const;
    std::map<std::string, std::size_t> issueCountsByDescription(CatalogCreatorIssueCategory category) const;
    // The issues of a category; null when it has none.
    const SubCategoryMap* issues(CatalogCreatorIssueCategory category) const;
    std::vector<std::string> summaryLines(CatalogCreatorIssueCategory category, bool sorted) const;
    void clearIssues();
    // The run's output was discarded: nothing it counted converted or lost survives, nor any issue it
    // filed (the expected counts stay).
    void outputDiscarded();
    void setActualCount(std::int64_t count, CatalogObjectType type);

    // The issue report as UTF-8 text: the translated header line, the failure that ended the run
    // (when it failed), then one tab-separated row per issue object for the given categories (all
    // recorded ones when none are given).
    std::string
    csvReport(const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories = std::nullopt) const;
    // The categories the conversion screen writes to "conversion.log.csv", in its order.
    static const std::vector<CatalogCreatorIssueCategory>& reportCategories();
    static constexpr std::string_view reportFileName = "conversion.log.csv";

    // ("[Failed]: <text>\n" when the run failed) "[Cancelled]: no\n[Masters]: 0 out of 0…[Issues]: N
    // categorie(s)\n[…]"; a kind with listed losses adds them ("[Albums]: 0 out of 3, 3 listed as not carried
    // over").
    std::string description() const;

private:
    // `subCategory` as the result keeps it: its format, if any, the one copy kept of that text.
    CatalogCreatorIssueSubCategory keptForm(const CatalogCreatorIssueSubCategory& subCategory);
    // `key`: listKey() of the two, worked out once per issue (a subcategory of a format hashes the
    // text it makes).
    IssueList* findList(CatalogCreatorIssueCategory category,
                        const CatalogCreatorIssueSubCategory& subCategory, std::size_t key);

    Count _masterCount;
    Count _versionCount;
    Count _videoCount;
    Count _videoVersionCount;
    Count _facesCount;
    Count _albumsCount;
    std::int64_t _extraAlbumsCount = 0;
    std::int64_t _keywordCount = 0;
    std::int64_t _stackCount = 0;
    Date _creationDate;
    std::int64_t _previewsCount = 0;
    CatalogCreatorMLUsageState _stateOfML;
    std::vector<std::pair<CatalogCreatorIssueCategory, SubCategoryMap>> _errorCategories;
    // One copy of each format of the subcategories made of a format and an argument.
    std::vector<std::shared_ptr<const std::string>> _formats;
    // Where each list of _errorCategories lies, found by the hash of its category and subcategory: a
    // run that gives every object an issue of its own text (an offline master names its path) would
    // otherwise search all earlier lists for each new issue. Open addressing, at most half full: a
    // slot holds the list's category position plus one in its top 16 bits and its own position
    // below; 0 is a free slot.
    std::vector<std::uint64_t> _listSlots;
    // The key of the list in each slot: compared before the subcategories, and kept for the growth
    // of the table, which then hashes no text again.
    std::vector<std::size_t> _listKeys;
    std::size_t _listCount = 0;
    void indexList(std::size_t categoryPosition, std::size_t position, std::size_t key);
    std::int64_t _issuesCount = 0;
    std::optional<std::string> _failure;
    FailureFacts _failureFacts;
    std::vector<std::string> _keptOutput;

    Count* mutableCount(CatalogObjectType type);
};

} // namespace quor

template <>
struct std::hash<quor::CatalogCreatorIssueSubCategory> {
    std::size_t operator()(const quor::CatalogCreatorIssueSubCategory& s) const noexcept { return s.hash(); }
};
