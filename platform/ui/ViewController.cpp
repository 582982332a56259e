/*
 * Drives a controller through loading its view, appearing, containment and modal presentation.
 * view() loads on first use, then runs the embed segues and viewDidLoad(). Appearance is a
 * begin/end pair that steps a state and passes the change on to appearanceChildren(); present()
 * and dismiss() call the pairs around moving views in and out of the window. Presentations are
 * kept on the topmost ancestor, so a child's calls are routed there. Children and the presented
 * controller are owned, while links to the parent and presenter are weak.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/foundation/InternalException.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// Children wake before their parent, so a view's awakeFromNib() finds its subviews ready. The
// copied list keeps the loop valid if a hook adds or removes siblings.
void awakeAll(const std::shared_ptr<View>& view) {
    auto children = view->subviews();
    for (const auto& child : children) {
        awakeAll(child);
    }
    view->awakeFromNib();
}

}  // namespace

ViewController::ViewController() { requireMainThread("ViewController construction"); }

ViewController::~ViewController() = default;

// --- The view ---------------------------------------------------------------

std::shared_ptr<View> ViewController::view() {
    requireMainThread("ViewController::view");
    if (view_) {
        return view_;
    }
    // Reached when loadView() calls view() before setView(); without the flag that would recurse
    // without end.
    if (loadingView_) {
        throw InternalException("NSInternalInconsistencyException",
                                "the view was asked for while it loads; loadView must set it");
    }
    auto self = shared_from_this();
    loadingView_ = true;
    try {
        loadView();
    } catch (...) {
        loadingView_ = false;
        throw;
    }
    loadingView_ = false;
    if (!view_) {
        throw InternalException("NSInternalInconsistencyException", "loadView did not set a view");
    }
    if (viewLoader_) {
        awakeAll(view_);
    }
    // view_ is already set here, so the embed segues and viewDidLoad() can call view() and get it
    // back at once.
    performEmbedSegues();
    viewDidLoad();
    return view_;
}

void ViewController::loadView() {
    if (viewLoader_) {
        setView(viewLoader_(*this));
    } else {
        setView(View::create(Screen::main().bounds()));
    }
}

void ViewController::setView(std::shared_ptr<View> view) {
    // The old view must forget this controller, or its viewController() would still name it after
    // the swap.
    if (view_) {
        view_->setViewController(nullptr);
    }
    view_ = std::move(view);
    if (view_) {
        view_->setViewController(shared_from_this());
    }
}

void ViewController::addEmbedSegue(std::string identifier,
                                   std::function<std::shared_ptr<View>(ViewController&)> container,
                                   std::function<std::shared_ptr<ViewController>()> destination) {
    embedSegues_.push_back({std::move(identifier), std::move(container), std::move(destination)});
}

void ViewController::performEmbedSegues() {
    auto self = shared_from_this();
    for (const auto& embed : embedSegues_) {
        auto destination = embed.destination ? embed.destination() : nullptr;
        if (!destination) {
            throw InternalException("NSInternalInconsistencyException",
                                    "embed segue '" + embed.identifier + "' made no controller");
        }
        if (storyboard_ && !destination->storyboard_) {
            destination->storyboard_ = storyboard_;
        }
        StoryboardSegue segue(embed.identifier, self, destination);
        // Comes before destination->view() below, so what prepareForSegue() sets is in place by
        // the child's viewDidLoad(), unless it loads the view itself.
        prepareForSegue(segue, self);
        addChildViewController(destination);
        auto container = embed.container ? embed.container(*this) : view_;
        if (!container) {
            container = view_;
        }
        auto childView = destination->view();
        childView->setFrame(container->bounds());
        container->addSubview(childView);
        // addChildViewController() sends only willMove, so didMove is sent here, once the view is
        // in its container.
        destination->didMoveToParentViewController(self);
    }
}

void ViewController::setTitle(std::string title) {
    title_ = title;
    navigationItem()->setTitle(std::move(title));
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = NavigationItem::create(title_);
    }
    return navigationItem_;
}

// --- Appearance -------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    requireMainThread("beginAppearanceTransition");
    auto self = shared_from_this();
    if (isAppearing) {
        // Repeats are dropped, so a callback comes once per change. A reversal is let through:
        // Disappearing goes straight to Appearing, with no viewDidDisappear() between.
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) {
            return;
        }
        // Loading first makes viewDidLoad() precede viewWillAppear().
        view();
        appearance_ = Appearance::Appearing;
        transitionAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) {
            return;
        }
        appearance_ = Appearance::Disappearing;
        transitionAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (const auto& child : appearanceChildren()) {
        child->beginAppearanceTransition(isAppearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    auto self = shared_from_this();
    bool animated = transitionAnimated_;
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(animated);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(animated);
    } else {
        // No transition is open, so neither this controller nor its children hear anything;
        // dismiss() relies on this when it ends a presenter that never began.
        return;
    }
    for (const auto& child : appearanceChildren()) {
        child->endAppearanceTransition();
    }
}

// --- Children ---------------------------------------------------------------

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    requireMainThread("addChildViewController");
    if (!child || child.get() == this) {
        return;
    }
    auto current = child->parent_.lock();
    // Adding a child again changes nothing; one that belongs elsewhere leaves its old parent
    // first.
    if (current.get() == this) {
        return;
    }
    if (current) {
        child->removeFromParentViewController();
    }
    child->willMoveToParentViewController(shared_from_this());
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
    requireMainThread("removeFromParentViewController");
    auto parent = parent_.lock();
    if (!parent) {
        return;
    }
    // The parent's list may hold the last owning reference; this one keeps the object alive
    // through the erase and the callback.
    auto self = shared_from_this();
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto c = parent_.lock(); c; c = c->parent_.lock()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(c)) {
            return navigation;
        }
    }
    return nullptr;
}

// Climbs the weak parent links to the controller that has none, which is this one when it has no
// parent. The const cast is needed because a const shared_from_this() yields a pointer to const.
std::shared_ptr<ViewController> ViewController::rootAncestor() const {
    auto root = std::const_pointer_cast<ViewController>(shared_from_this());
    while (auto parent = root->parent_.lock()) {
        root = parent;
    }
    return root;
}

// --- Presentation -----------------------------------------------------------

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    if (presented_) {
        return presented_;
    }
    return rootAncestor()->presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    return rootAncestor()->presenting_.lock();
}

bool ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
    requireMainThread("present");
    if (!controller) {
        return false;
    }
    if (controller->parent_.lock()) {
        throw InternalException("NSInvalidArgumentException",
                                "Application tried to present modally a view controller that has a parent");
    }
    if (controller->presenting_.lock()) {
        throw InternalException("NSInvalidArgumentException",
                                "Application tried to present modally a view controller that is already presented");
    }
    auto presenter = rootAncestor();
    // A root holds one presentation at a time; a second is refused until dismiss() clears the
    // first.
    if (presenter->presented_ || presenter == controller) {
        return false;
    }
    auto presenterView = presenter->viewIfLoaded();
    auto window = presenterView ? presenterView->window() : nullptr;
    if (!window) {
        return false;
    }
    // Appearance callbacks are sent only when the presenter has fully appeared; otherwise the
    // controller's view joins the window without them.
    bool visible = presenter->appearance_ == Appearance::Appeared;
    bool hidesPresenter = visible && controller->presentationStyle_ == ModalPresentationStyle::FullScreen;

    // Linked before view() runs, so a viewDidLoad() that it triggers can already see who presents
    // the controller.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->beingPresented_ = true;
    controller->lastPresentationAnimated_ = animated;
    auto view = controller->view();
    view->setFrame(window->bounds());
    // A full-screen presentation gives this order: presenter viewWillDisappear, controller
    // viewWillAppear, view added, controller viewDidAppear, presenter viewDidDisappear. The flag
    // tells dismiss() to bring the presenter back.
    if (hidesPresenter) {
        presenter->hiddenByPresentation_ = true;
        presenter->beginAppearanceTransition(false, animated);
    }
    if (visible) {
        controller->beginAppearanceTransition(true, animated);
    }
    window->addSubview(view);
    if (visible) {
        controller->endAppearanceTransition();
    }
    if (hidesPresenter) {
        presenter->endAppearanceTransition();
    }
    controller->beingPresented_ = false;
    if (completion) {
        completion();
    }
    return true;
}

bool ViewController::dismiss(bool animated, std::function<void()> completion) {
    requireMainThread("dismiss");
    auto self = shared_from_this();
    auto root = rootAncestor();
    std::shared_ptr<ViewController> presenter;
    // A controller presented by the root is what gets closed; with none, the root itself is. If A
    // presents B and B presents C, calling this on A closes B and C, while calling it on B or C
    // closes just C.
    if (root->presented_) {
        presenter = root;
    } else {
        presenter = root->presenting_.lock();
    }
    if (!presenter) {
        return false;
    }
    // Ordered from the presenter outwards and walked backwards below, so the topmost goes first.
    // It also owns the controllers once presented_ is cleared.
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto c = presenter->presented_; c; c = c->presented_) {
        chain.push_back(c);
    }
    for (auto& c : chain) {
        c->beingDismissed_ = true;
        c->lastPresentationAnimated_ = animated;
    }
    bool reveal = presenter->hiddenByPresentation_;
    // A controller already hidden by a full-screen one above it is Disappeared, so this call does
    // nothing for it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->beginAppearanceTransition(false, animated);
    }
    if (reveal) {
        presenter->hiddenByPresentation_ = false;
        auto presenterView = presenter->viewIfLoaded();
        auto window = presenterView ? presenterView->window() : nullptr;
        if (window && !window->isHidden()) {
            presenter->beginAppearanceTransition(true, animated);
        }
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (auto v = (*it)->viewIfLoaded()) {
            v->removeFromSuperview();
        }
    }
    // Links are cut before the end callbacks, so viewDidDisappear() finds no presenter while
    // beingDismissed_ still holds.
    presenter->presented_ = nullptr;
    for (auto& c : chain) {
        c->presenting_.reset();
        c->presented_ = nullptr;
        c->hiddenByPresentation_ = false;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->endAppearanceTransition();
    }
    presenter->endAppearanceTransition();
    for (auto& c : chain) {
        c->beingDismissed_ = false;
    }
    if (completion) {
        completion();
    }
    return true;
}

}  // namespace platform::ui
