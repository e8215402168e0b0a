#pragma once
// Engines kept in files of their own (debug registers of a model, say)
// register a maker here; every module asks each maker once and serves the
// engine it returns after its built-in ones.
//
//   namespace { const zrsim::EngineRegistrar reg([](const zrsim::ModelInfo& m, const zrsim::ModuleSetup& s)
//       -> std::unique_ptr<zrsim::Engine> { return m.autosampler ? std::make_unique<MyEngine>() : nullptr; }); }
#include "tools/zrsim/src/Engine.h"

#include <functional>
#include <memory>
#include <vector>

namespace zrsim {

struct ModelInfo;
struct ModuleSetup;

using EngineMaker = std::function<std::unique_ptr<Engine>(const ModelInfo&, const ModuleSetup&)>;

std::vector<EngineMaker>& ExtraEngineMakers();

struct EngineRegistrar {
    explicit EngineRegistrar(EngineMaker maker) { ExtraEngineMakers().push_back(std::move(maker)); }
};

} // namespace zrsim
