// The zulHUD package's class list and lookup function.
#include "zulHUD/zulHUDClasses.h"

#include "Core/Object/Class.h"
#include "zulHUD/KettrowHUD.h"

const FNativeLookupFunc GzulHUDNativeLookups[1] = {FindzulHUDAKettrowHUDNative};

INT RegisterzulHUDClasses() {
  AKettrowHUD::StaticClass();
  return 1;
}
