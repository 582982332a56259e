// A view controller: owns a screen's view (loaded on first use), runs the
// lifecycle hooks in the platform's order, holds child controllers, a
// navigation item, embed segues from its storyboard scene, and presents
// and dismisses other controllers.
//
// Lifecycle: view() loads the view once: loadView() (the scene's view
// loader when a storyboard made the controller, else a plain view of the
// screen's size), awakeFromNib() on the loaded views, the embed segues
// (prepareForSegue(), then the child joins), then viewDidLoad(). Every
// appearance runs viewWillAppear() and viewDidAppear(), every
// disappearance viewWillDisappear() and viewDidDisappear(); a controller
// never gets two will-appears without a disappearance in between. Child
// controllers get their parent's appearance calls (a navigation controller
// passes them to its top controller only).
//
// Transitions finish within the call that starts them: nothing is drawn,
// so nothing is waited for. The animated flag is passed to the hooks and
// recorded; completions run at the end of the call.
//
// Presentation: present() shows a controller over this one's window; the
// presenter is this controller's root ancestor, as on the platform. Only a
// full-screen presentation makes the presenter disappear (the other
// styles leave it on screen). dismiss() on the presenter, or on the
// presented controller (or one inside it), removes the presented chain.
//
// Ownership: a parent owns its children, a presenter owns what it
// presents; parent and presenting controller are weak.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/ui/StoryboardSegue.h"

namespace platform::ui {

class NavigationController;
class NavigationItem;
class Storyboard;
class View;

enum class ModalPresentationStyle {
    Automatic = -2,
    None = -1,
    FullScreen = 0,
    PageSheet = 1,
    FormSheet = 2,
    CurrentContext = 3,
    Custom = 4,
    OverFullScreen = 5,
    OverCurrentContext = 6,
    Popover = 7,
};

// Interface orientations a controller supports, as the platform's mask.
enum InterfaceOrientationMask : unsigned {
    kInterfaceOrientationMaskPortrait = 1u << 1,
    kInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    kInterfaceOrientationMaskLandscapeRight = 1u << 3,
    kInterfaceOrientationMaskLandscapeLeft = 1u << 4,
    kInterfaceOrientationMaskLandscape = (1u << 3) | (1u << 4),
    kInterfaceOrientationMaskAllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
    kInterfaceOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
};

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    using ViewLoader = std::function<std::shared_ptr<View>(ViewController&)>;

    static std::shared_ptr<ViewController> create() { return std::make_shared<ViewController>(); }

    // REQUIRES: the main thread; owned by a shared_ptr (std::make_shared).
    ViewController();
    ~ViewController() override;

    template <class T>
    std::shared_ptr<T> sharedAs() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    // --- The view -------------------------------------------------------
    // The view, loaded on first use as the header comment says. A view()
    // call from inside the loading throws InternalException.
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    // For loadView() overrides (and tests): sets the view without loading.
    void setView(std::shared_ptr<View> view);
    // What the default loadView() runs to build the view and connect the
    // outlets (a storyboard scene's factory sets it).
    void setViewLoader(ViewLoader loader) { viewLoader_ = std::move(loader); }
    bool hasViewLoader() const { return static_cast<bool>(viewLoader_); }

    // An embed segue of the scene: while the view loads, `destination` is
    // made, prepareForSegue() runs, and the new child's view fills the
    // container that `container` answers from the loaded view.
    void addEmbedSegue(std::string identifier, std::function<std::shared_ptr<View>(ViewController&)> container,
                       std::function<std::shared_ptr<ViewController>()> destination);

    // The storyboard that made the controller; null otherwise.
    std::shared_ptr<Storyboard> storyboard() const { return storyboard_; }

    const std::string& title() const { return title_; }
    // Also the navigation item's title.
    void setTitle(std::string title);
    // Made on first use.
    const std::shared_ptr<NavigationItem>& navigationItem();

    // --- Lifecycle hooks --------------------------------------------------
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void awakeFromNib() {}
    virtual void didReceiveMemoryWarning() {}
    // All but upside down unless a screen narrows it (nothing rotates here;
    // the answer is kept for the screens and tests).
    virtual unsigned supportedInterfaceOrientations() const { return kInterfaceOrientationMaskAllButUpsideDown; }
    // `sender`: the controller whose scene performs the segue.
    virtual void prepareForSegue(const StoryboardSegue& /*segue*/, const std::shared_ptr<void>& /*sender*/) {}
    virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& /*parent*/) {}
    virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& /*parent*/) {}

    Appearance appearance() const { return appearance_; }
    // Starts an appearance (true) or disappearance (false); ignored when the
    // controller is already appearing or shown (disappearing or gone).
    void beginAppearanceTransition(bool isAppearing, bool animated);
    // Finishes the transition begun last.
    void endAppearanceTransition();

    // --- Children --------------------------------------------------------
    // Adds `child` (calling its willMoveToParentViewController(this)); the
    // container adds the child's view and calls
    // didMoveToParentViewController(this) itself. A child that has another
    // parent is removed from it first.
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    // Removes this controller from its parent, calling
    // didMoveToParentViewController(nullptr).
    void removeFromParentViewController();
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    // The nearest ancestor that is a navigation controller; null when none.
    std::shared_ptr<NavigationController> navigationController() const;

    // --- Presentation ----------------------------------------------------
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }

    // Presents `controller` over this controller's window. Answers false
    // (nothing happens, the completion does not run) when the presenter
    // already presents a controller or its view is not in a window, as the
    // platform refuses with a warning. Presenting a controller that has a
    // parent or is presented already throws InternalException.
    virtual bool present(const std::shared_ptr<ViewController>& controller, bool animated,
                         std::function<void()> completion = nullptr);
    // Dismisses what this controller presents or, when it presents nothing,
    // the presentation it is part of. False (the completion does not run)
    // when there is nothing to dismiss.
    virtual bool dismiss(bool animated, std::function<void()> completion = nullptr);
    std::shared_ptr<ViewController> presentedViewController() const;
    // The controller that presented this one or its root ancestor.
    std::shared_ptr<ViewController> presentingViewController() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    // The animated flag of the last present() or dismiss() this controller
    // took part in, as the presented one.
    bool lastPresentationAnimated() const { return lastPresentationAnimated_; }

protected:
    // The children that get this controller's appearance calls: all of them
    // by default.
    virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const { return children_; }
    // The root ancestor (this controller when it has no parent).
    std::shared_ptr<ViewController> rootAncestor() const;
    // For containers that keep their children in an order of their own.
    std::vector<std::shared_ptr<ViewController>>& mutableChildren() { return children_; }

private:
    friend class Storyboard;
    friend class Window;

    struct EmbedSegue {
        std::string identifier;
        std::function<std::shared_ptr<View>(ViewController&)> container;
        std::function<std::shared_ptr<ViewController>()> destination;
    };

    void setStoryboard(std::shared_ptr<Storyboard> storyboard) { storyboard_ = std::move(storyboard); }
    void performEmbedSegues();

    std::shared_ptr<View> view_;
    ViewLoader viewLoader_;
    bool loadingView_ = false;
    std::vector<EmbedSegue> embedSegues_;
    std::shared_ptr<Storyboard> storyboard_;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    Appearance appearance_ = Appearance::Disappeared;
    bool transitionAnimated_ = false;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::weak_ptr<ViewController> parent_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::Automatic;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool lastPresentationAnimated_ = false;
    // Made to disappear by a full-screen presentation over it.
    bool hiddenByPresentation_ = false;
};

}  // namespace platform::ui
