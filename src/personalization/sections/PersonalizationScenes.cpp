/*
 * Builds the list of named scenes, pairing a size with a callable that makes a new widget for it
 * on request. The dictionary scenes share one helper, which puts canned team and account answers
 * behind a DictionarySectionView, so a few flags decide the state on show. The snippets, style and
 * banner scenes construct their widgets directly. Views and sheets are brought to their state
 * right after construction, and the finished widget is handed back without a parent. The callables
 * run after scenes() has returned and hold defaults and scheduler by reference.
 */
#include "personalization/sections/PersonalizationScenes.h"

#include "personalization/sections/DictionarySectionView.h"
#include "personalization/sections/PromoBanners.h"
#include "personalization/sections/SnippetsSectionView.h"
#include "personalization/StoredStylePack.h"
#include "personalization/sections/StyleSectionView.h"

#include <QVBoxLayout>

namespace PersonalizationScenes {

namespace {
using namespace TeamDictionaryClient;

// The layout makes frame the parent of view, so deleting the frame deletes both. The trailing
// stretch takes the spare height, which keeps view at the top instead of spreading it down the
// frame.
QWidget* padded(QWidget* view, int margin)
{
    auto* frame = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(view);
    layout->addStretch(1);
    return frame;
}

// A section fills the scene as it fills the main window's page slot.
QWidget* filling(QWidget* view, int width, int height)
{
    // A fixed size sets minimum and maximum together, so a long section cannot push the scene past
    // its height.
    view->setFixedSize(width, height);
    return view;
}

// A backend that answers at once: no team, or a team with three shared terms. The scenes send no other request.
class SceneTeamBackend final : public TeamBackend {
public:
    explicit SceneTeamBackend(bool member)
        : m_member(member)
    {
    }
    // Membership comes from m_member alone; the token is not looked at. done runs before the call
    // returns, so a caller must be ready for the answer inside its own request.
    void fetchTeam(const QString&, Done<std::optional<Team>> done) override
    {
        const Team team { QStringLiteral("t"), QStringLiteral("Studio Girasole"), QStringLiteral("K7QW2MPX"),
            QStringLiteral("owner"), 4, 3, 500 };
        // Having no team is also an answer: done is called with an empty optional, not left
        // uncalled.
        done(m_member ? std::optional<Team>(team) : std::optional<Team>());
    }
    // The same three terms come back whether or not m_member is set.
    void fetchTerms(const QString&, Done<QList<Term>> done) override
    {
        done(QList<Term> { { QStringLiteral("Girasole"), std::nullopt, true },
            { QStringLiteral("Kubernetes"), std::nullopt, false },
            { QStringLiteral("Orlenz Cloud"), std::nullopt, false } });
    }
    // This and the other changing requests pass to m_none, which gives whatever answer there is.
    // They leave m_member alone, so creating, joining or leaving does not alter what fetchTeam
    // reports next.
    void createTeam(const QString& name, const QString& token, Done<Team> done) override
    {
        m_none.createTeam(name, token, std::move(done));
    }
    void joinTeam(const QString& code, const QString& token, Done<Team> done) override
    {
        m_none.joinTeam(code, token, std::move(done));
    }
    void leaveTeam(const QString& token, Done<bool> done) override { m_none.leaveTeam(token, std::move(done)); }
    void addTerm(const QString& term, const QString& token, Done<QString> done) override
    {
        m_none.addTerm(term, token, std::move(done));
    }
    void removeTerm(const QString& term, const QString& token, Done<bool> done) override
    {
        m_none.removeTerm(term, token, std::move(done));
    }

private:
    bool m_member;
    NullTeamBackend m_none;
};

// Signed in or not, with two learned terms.
class SceneDictionaryAccount final : public DictionaryAccount {
public:
    explicit SceneDictionaryAccount(bool signedIn)
        : m_signedIn(signedIn)
    {
    }
    // An empty optional means signed out. The backend's two fetches above do not read the text, so
    // to them its content makes no difference.
    [[nodiscard]] std::optional<QString> token() const override
    {
        return m_signedIn ? std::optional<QString>(QStringLiteral("scene")) : std::nullopt;
    }
    [[nodiscard]] QStringList automaticTerms() const override
    {
        return { QStringLiteral("Postgres"), QStringLiteral("Figma") };
    }

private:
    bool m_signedIn;
};

// Makes new role objects at each call, so no two scenes share a backend or an account. The third
// role stays null. The flags are independent: member is not checked against signedIn.
DictionaryModel::Roles sceneRoles(bool signedIn, bool member)
{
    return { std::make_shared<SceneTeamBackend>(member), std::make_shared<SceneDictionaryAccount>(signedIn), nullptr,
        std::make_shared<StoredPacks>() };
}

// The flags combine into the team states: with the "team" filter, false and false gives the
// signed-out scene, true and false the intro, true and true the member panel. Without demo the
// view gets no list at all, which is not the same as an empty one.
QWidget* dictionary(
    UserDefaults& defaults, Scheduler& scheduler, bool signedIn, bool member, const QString& filter, bool demo)
{
    auto* view = new DictionarySectionView(defaults, scheduler, sceneRoles(signedIn, member),
        demo ? std::optional<QStringList>(
            QStringList { QStringLiteral("Quenvale"), QStringLiteral("Mireva Ondine"), QStringLiteral("Kanban") })
             : std::nullopt);
    // The filter belongs to the model, so it can be chosen only once the view has built one.
    view->model().selectFilter(filter);
    return filling(view, 1000, 900);
}
} // namespace

// Sizes are written twice, in the entry and in the callable's call to filling(), and must be
// changed together: the snippets sheet has 1000 by 700 in both places.
QList<UIShots::Scene> scenes(UserDefaults& defaults, Scheduler& scheduler)
{
    return {
        { QStringLiteral("personalization-dictionary"), 1000, 900,
            [&defaults, &scheduler](
                ColorScheme) { return dictionary(defaults, scheduler, false, false, QStringLiteral("all"), true); } },
        { QStringLiteral("personalization-team-signed-out"), 1000, 900,
            [&defaults, &scheduler](
                ColorScheme) { return dictionary(defaults, scheduler, false, false, QStringLiteral("team"), false); } },
        { QStringLiteral("personalization-team-intro"), 1000, 900,
            [&defaults, &scheduler](
                ColorScheme) { return dictionary(defaults, scheduler, true, false, QStringLiteral("team"), false); } },
        { QStringLiteral("personalization-team-member"), 1000, 900,
            [&defaults, &scheduler](
                ColorScheme) { return dictionary(defaults, scheduler, true, true, QStringLiteral("team"), false); } },
        { QStringLiteral("personalization-dictionary-add-sheet"), 1000, 900,
            [&defaults, &scheduler](ColorScheme) {
                auto* view = dictionary(defaults, scheduler, false, false, QStringLiteral("all"), true);
                // The cast holds because dictionary() returns the view itself through filling().
                // If it returned a wrapping frame, as padded() does, this would be undefined
                // behaviour.
                static_cast<DictionarySectionView*>(view)->openAddSheet(QStringLiteral("Cloudflare"));
                return filling(view, 1000, 900);
            } },
        { QStringLiteral("personalization-snippets"), 1000, 900,
            [&defaults](ColorScheme) {
                return filling(new SnippetsSectionView(defaults,
                                   QList<SnippetsModel::Pair> {
                                       { QStringLiteral("firma mail"), QStringLiteral("Un saluto,\nMireva") },
                                       { QStringLiteral("mia email"), QStringLiteral("mireva@example.com") } }),
                    1000, 900);
            } },
        { QStringLiteral("personalization-snippets-sheet"), 1000, 700,
            [&defaults](ColorScheme) {
                auto* view = new SnippetsSectionView(defaults, QList<SnippetsModel::Pair> {});
                view->openEditor(
                    QStringLiteral("il mio LinkedIn"), QStringLiteral("https://profili.example/in/il-tuo-nome"));
                return filling(view, 1000, 700);
            } },
        { QStringLiteral("personalization-style-personal"), 1000, 1100,
            [&defaults, &scheduler](ColorScheme) {
                // The tab is a static setting, so it is set before the constructor and cleared
                // straight after. Left set, it would carry over to the next StyleSectionView made.
                StyleSectionView::setScreenshotTab(QStringLiteral("personal"));
                auto* view = new StyleSectionView(
                    std::make_shared<StoredStylePack>(), std::make_shared<StoredPacks>(), defaults, scheduler);
                StyleSectionView::setScreenshotTab(std::nullopt);
                return filling(view, 1000, 1100);
            } },
        { QStringLiteral("personalization-style-cleanup"), 1000, 1100,
            [&defaults, &scheduler](ColorScheme) {
                StyleSectionView::setScreenshotTab(QStringLiteral("cleanup"));
                auto* view = new StyleSectionView(
                    std::make_shared<StoredStylePack>(), std::make_shared<StoredPacks>(), defaults, scheduler);
                StyleSectionView::setScreenshotTab(std::nullopt);
                return filling(view, 1000, 1100);
            } },
        { QStringLiteral("personalization-style-pack-creator"), 1000, 900,
            [&defaults, &scheduler](ColorScheme) {
                StyleSectionView::setScreenshotTab(QStringLiteral("work"));
                auto* view = new StyleSectionView(
                    std::make_shared<StoredStylePack>(), std::make_shared<StoredPacks>(), defaults, scheduler);
                StyleSectionView::setScreenshotTab(std::nullopt);
                // The tab setting is already cleared here; the creator opens on the view that was
                // built with it.
                view->openCreator();
                return filling(view, 1000, 900);
            } },
        { QStringLiteral("personalization-dictionary-banner"), 900, 360,
            [](ColorScheme) {
                // Of the scene's 900 width, the two margins of 20 leave 860 for the banner.
                return padded(makeDictionaryPromoBanner({ QStringLiteral("Kanban"), QStringLiteral("Cloudflare"),
                                  QStringLiteral("Obsidian") }),
                    20);
            } },
        { QStringLiteral("personalization-snippet-banner"), 900, 420,
            [](ColorScheme) { return padded(makeSnippetPromoBanner(), 20); } },
    };
}

} // namespace PersonalizationScenes
