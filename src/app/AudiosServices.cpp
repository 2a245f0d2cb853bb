#include "app/AudiosServices.h"

namespace {
class NullAudiosServices final : public AudiosServices {
public:
    void startAudiosSync() override { }
    void showAudiosSyncIntro() override { }
};
} // namespace

std::shared_ptr<AudiosServices> AudiosServices::makeNull()
{
    return std::make_shared<NullAudiosServices>();
}
