#pragma once

// How the user left the schedule dialog: nothing saved, the snipe saved, or the snipe removed.
enum class ScheduleAnswer
{
    Cancelled,
    Scheduled,
    Unscheduled
};
