#pragma once
// Where the renderer sends its patches: the web bridge, or a test renderer.
// The sink reports back through Renderer::OnPatchApplied once the page
// applied a batch, which is when after-render steps run.
#include <QString>

namespace quorvel::platform {

class PatchSink {
public:
    virtual ~PatchSink() = default;
    virtual void SendPatch(quint64 batch, const QString& patch) = 0;
};

}  // namespace quorvel::platform
