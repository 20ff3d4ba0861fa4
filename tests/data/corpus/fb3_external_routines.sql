/* Routines of an external engine: procedures, functions and triggers with
   EXTERNAL NAME ... ENGINE, standalone and in a package body. Their module
   is not installed where these tests run, so the server refuses the ones it
   has to load at definition time; the rest of the script goes on. Written
   for the Renoval tests. */

create table event (
    id integer not null primary key,
    kind varchar(10)
);

-- A trigger's module is loaded when the trigger fires.
create trigger event_bi before insert on event
  external name 'renoval_udr!event_bi' engine udr;
create trigger event_au for event active after update position 3
  external name 'renoval_udr!event_au' engine udr;

-- Procedures and functions are loaded when they are defined.
create procedure gen_rows (n integer) returns (i integer)
  external name 'renoval_udr!gen_rows' engine udr;
create function sum_args (a integer, b integer) returns integer
  external name 'renoval_udr!sum_args' engine udr;

set term ^ ;

create package util as
begin
  procedure tick (n integer);
  function twice (n integer) returns integer;
end^

create package body util as
begin
  procedure tick (n integer)
    external name 'renoval_udr!tick' engine udr;
  function twice (n integer) returns integer
    external name 'renoval_udr!twice' engine udr;
end^

set term ; ^

create table after_routines (id integer);
