// Play-field settings. The arena loads this file at construction but reads none of
// its keys yet: everything it needs lives in bonus_carriers.sp, projectile_config.sp
// and brick_config.sp. A missing file stops the level from starting.

version 1
