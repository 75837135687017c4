#pragma once

#include "ManagerFixture.h"

#include "products/Metadata.h"
#include "views/content/ContentDependencies.h"
#include "views/content/GUI_ContentArea.h"
#include "views/content/GUI_IconLoader.h"
#include "views/content/GUI_ProductCard.h"

#include "views/style/GUI_LookAndFeel.h"

/** One catalogue record of the family "welko" for handleCatalogueReply. */
inline juce::String productRecord (int id, const juce::String& category, const juce::String& name, const juce::String& extra = {})
{
    return "{\"PRODUCT_ID\":" + juce::String (id) + ",\"FAMILY\":\"WELKO\",\"CATEGORY\":\"" + category
           + "\",\"DISPLAY_NAME\":\"" + name + "\",\"VERSION\":\"1.0.0\"" + (extra.isEmpty() ? "" : "," + extra) + "}";
}

/** A catalogue of the families "welko" and "other" with the given records. */
inline juce::String catalogueOf (const juce::StringArray& mainRecords, const juce::StringArray& expRecords, const juce::StringArray& otherExp = {})
{
    return R"({"families":["welko","other"],"familyNames":{"welko":"Welko","other":"Other"},
               "categories":{"welko":["main","exp"],"other":["exp"]},
               "data":{"welko":{"main":[)"
           + mainRecords.joinIntoString (",") + R"(],"exp":[)" + expRecords.joinIntoString (",")
           + R"(]},"other":{"exp":[)" + otherExp.joinIntoString (",") + "]}}}";
}

/** A product manager read from a catalogue text (no network), with Metadata, a
    controller and the application's look and feel, for cards and content areas. */
class ContentTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        metadata = std::make_unique<Metadata> (*manager, *login);
        controller = std::make_unique<Controller> (origin, *manager);
    }

    void TearDown() override
    {
        controller.reset();
        metadata.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        ManagerTest::TearDown();
    }

    void load (const juce::String& catalogue)
    {
        manager->handleCatalogueReply (catalogue);
        pump (50);
    }

    void setState (int id, int status, int action = product::Instance::none, double completion = 0.0)
    {
        auto& product = manager->getProduct (id);
        product.status = status;
        product.action = action;
        product.progress.completion = completion;
    }

    GUI_LookAndFeel lookAndFeel;
    juce::Component origin;
    std::unique_ptr<Metadata> metadata;
    std::unique_ptr<Controller> controller;
};
