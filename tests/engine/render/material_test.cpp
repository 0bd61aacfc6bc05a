// Shaders by name, materials and their private copies, the built-in grayscale material.
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/shader_program.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {
namespace {

// Checks how shaders and materials are looked up by name, how a cloned material keeps its values
// apart from its source, and how shader programs compile. Lookups of unknown names return null,
// whereas compile failures throw. The lookup and property tests run without a screen; those that
// compile start one first, since GL needs a context.
TEST(Shader, TheBuiltInShadersAreFoundByNameAndUnknownNamesGiveNone) {
    for (const char* name : {"UI/Default", "GrayscaleEffect", "Mobile/Particles/Additive",
                             "Mobile/Particles/Alpha Blended"}) {
        auto shader = Shader::Find(name);
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_EQ(shader->name(), name);
    }
    EXPECT_EQ(Shader::Find("Mobile/Particles/Nope"), nullptr);
    EXPECT_EQ(Shader::Find("ui/default"), nullptr);  // names are exact
    EXPECT_EQ(Shader::Find("Mobile/Particles/Additive")->blend(), BlendMode::Additive);
    EXPECT_EQ(Material::WithShader("No Such Shader"), nullptr);
}

TEST(Material, PropertiesAndAPrivateCopyThatChangesNoOtherMaterial) {
    auto shared = Material::WithShader("Mobile/Particles/Additive", "Glow");
    shared->SetColor("_TintColor", Color(1, 0, 0, 1));
    shared->SetFloat("_Strength", 2);
    // The clone takes the values set so far, so _Strength reads 2 from it, and later writes stay
    // on one side. The shader is shared, but the id is new.
    auto own = shared->Clone();
    own->SetColor("_TintColor", Color(0, 1, 0, 1));
    EXPECT_EQ(shared->GetColor("_TintColor"), Color(1, 0, 0, 1));
    EXPECT_EQ(own->GetColor("_TintColor"), Color(0, 1, 0, 1));
    EXPECT_EQ(own->GetFloat("_Strength"), 2);
    EXPECT_EQ(own->shader(), shared->shader());
    EXPECT_NE(own->id(), shared->id());
    EXPECT_FALSE(own->HasProperty("_EffectAmount"));
    // For a property that was never set, GetFloat returns its second argument, here -1.
    EXPECT_EQ(own->GetFloat("_EffectAmount", -1), -1);
    EXPECT_THROW(Material(nullptr), std::invalid_argument);
}

TEST(BuiltinMaterials, TheGrayscaleMaterialIsNamedAfterItsShaderWithAnEffectAmount) {
    auto material = BuiltinMaterials::Find("Materials/GrayscaleEffect");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->name(), "GrayscaleEffect");
    EXPECT_EQ(material->shader()->name(), "GrayscaleEffect");
    EXPECT_TRUE(material->HasProperty("_EffectAmount"));
    // Compared by pointer: both spellings must give the same material object, not an equal copy.
    EXPECT_EQ(BuiltinMaterials::Find("Materials\\GrayscaleEffect"),
              material);  // backslashes are separators
    EXPECT_EQ(BuiltinMaterials::Find("Materials/Missing"), nullptr);
}

TEST_F(RenderTest, EveryBuiltInShaderCompilesInEveryVariant) {
    StartScreen(8, 8);
    for (const std::string& name : Shader::RegisteredNames())
        for (unsigned variant : {0u, 1u, 2u, 3u}) {
            // Stays null if ProgramFor throws, because EXPECT_NO_THROW records the failure and
            // carries on; hence the check before the program is used.
            ShaderProgram* program = nullptr;
            EXPECT_NO_THROW(program = &render().device().ProgramFor(*Shader::Find(name), variant))
                << name << " " << variant;
            // The alpha clip's uniform is there exactly when the clip is compiled in.
            if (program) {
                // A negative location means that the linked program has no such active uniform.
                EXPECT_EQ(program->Location("u_alphaClip") >= 0, (variant & kShaderAlphaClip) != 0)
                    << name;
            }
        }
}

TEST_F(RenderTest, AShaderThatDoesNotCompileIsAClearError) {
    StartScreen(8, 8);
    // Constructing the shader compiles nothing; the GLSL error surfaces in ProgramFor, which is
    // why only that call sits in the try block.
    Shader broken("Broken", "#version 300 es\nvoid main() { this is not glsl }", BlendMode::Alpha);
    try {
        render().device().ProgramFor(broken);
        FAIL() << "expected a GraphicsError";
    } catch (const GraphicsError& e) {
        // The message must quote the shader's name, so that a failure can be traced to its source.
        EXPECT_NE(std::string(e.what()).find("'Broken'"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace stage::testing
