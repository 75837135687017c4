#pragma once

#include "ManagerFixture.h"

#include <RecordingBehaviour.h>

#include "controller/Controller.h"
#include "views/progress/ProgressFormatter.h"
#include "views/style/GUI_LookAndFeel.h"
#include "views/style/GuiPalette.h"

#include <Metadata.h>
#include <testing/TestService.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The content headers over a real product manager signed in at the local content
    service, with a real progress formatter, metadata and controller. Dialog requests
    are recorded by the behaviour instead of shown; a test answers them. */
class HeadersTest : public ManagerTest
{
protected:
    static constexpr int pluginId = 1001; // "main", version 2.4.1 (previous 2.3.0)
    static constexpr int litePluginId = 1002; // a second "main" product
    static constexpr int padsId = 1101; // expansions
    static constexpr int bassId = 1102;
    static constexpr int leadsId = 1103; // one large file: downloads slowly under trickle()
    static constexpr int keysId = 1104;

    static TazuService::Catalogue makeCatalogue();

    void SetUp() override;
    void TearDown() override;

    /** The large file of leadsId arrives at a few kB per second from now on. */
    void trickle (int productId);
    /** Queues the product for download (as status download) and waits until it transfers. */
    bool startSlowDownload (int productId);
    void setStatus (int productId, int status);

    /** The first child (at any depth) of that type and component name. */
    template <typename Type>
    static Type* find (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && child->getName() == name)
                return typed;
            if (auto* deeper = find<Type> (*child, name))
                return deeper;
        }
        return nullptr;
    }

    /** The component painted on the content background, as the user sees it. */
    static juce::Image render (juce::Component& component);
    /** Writes the picture to build/screenshots/headers/name.png. */
    static void saveScreenshot (const juce::Image& image, const juce::String& name);

    TazuService::TestService service { serviceOptions() };
    juce::Component dialogOrigin;
    std::unique_ptr<ProgressFormatter> formatter;
    std::unique_ptr<Metadata> metadata;
    RecordingBehaviour behaviour;
    std::deque<DialogRequest>& dialogs = behaviour.dialogs;
    std::unique_ptr<Controller> controller;

private:
    static TazuService::TestService::Options serviceOptions();
};
