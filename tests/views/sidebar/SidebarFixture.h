#pragma once

#include "ViewTestSupport.h"

#include <RecordingBehaviour.h>

#include "views/progress/ProgressFormatter.h"
#include "views/sidebar/GUI_Sidebar.h"

#include <JsonFile.h>
#include <ProductManager.h>
#include <ServerLogin.h>
#include <TestEnvironment.h>
#include <testing/TestService.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** A real product manager signed in at the local content service (demo catalogue: the
    families Farnholt, Miravel and Welko), its progress formatter and a sidebar that
    records every view it selects. */
class SidebarTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Clears the table and asks the service for the catalogue, as a sign-in does, and waits
        until the sidebar has rebuilt; selections then holds what the rebuild selected. */
    void refreshAndWait();
    /** Gives every product the status "download", as a check of a clean machine does. */
    void markAllNotInstalled();
    /** Sets a product's status as a job does (through the manager) and lets the sidebar hear of it. */
    void setStatus (int productId, int status);
    /** The stored family, "" when none. */
    juce::String storedFamily() const;
    /** A productsChanged call, as the manager makes after each catalogue read. */
    void announceProductsChanged();

    TazuService::TestService service;
    TazuTest::TempFolder temp;
    ViewTest::ScopedAppLookAndFeel lookAndFeel;
    RecordingBehaviour behaviour; // the content drive
    std::unique_ptr<Tazu::JsonFile> settings;
    std::unique_ptr<Tazu::ServerLogin> login;
    std::unique_ptr<ProductManager> manager;
    std::unique_ptr<ProgressFormatter> formatter;
    std::unique_ptr<GUI_Sidebar> sidebar;
    std::vector<int> selections;
};
