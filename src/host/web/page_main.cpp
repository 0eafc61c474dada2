// The page's program: the viewer on a machine whose drive A: is the page's own folder /a (the
// bundled samples, or what the person opened, as its \ECHODATA\), run by the page front end.
#include "host/web/page_front_end.h"
#include "viewer/system.h"

int main() {
  using namespace yomitas;
  platform::MachineSettings settings;
  settings.drives.push_back(platform::DriveMapping{'A', "/a"});
  const viewer::SystemSettings system_settings;
  host::runPage(settings, [&system_settings](platform::Machine& machine) {
    viewer::System system(machine, system_settings);
    system.run();
  });
}
